// libFuzzer target over the reply reader: the first byte picks how the reply is cut
// into packets, the rest is the reply. Any crash, leak, hang or sanitizer report is a
// failure; every SqlServerError (or other error of ours) is the expected outcome of
// bad input.
#include "../WireBytes.h"

#include "foundation/Error.h"
#include "platform/tds/PreLogin.h"
#include "platform/tds/TdsDataReader.h"

#include <cstddef>
#include <cstdint>

using namespace Quillfen;
using namespace Quillfen::Tds;

namespace {

void ReadAll(DataReader& reader)
{
    // Bounded: a reply of n bytes cannot hold n result sets and rows.
    for (int step = 0; step < 100000; ++step) {
        if (!reader.Read() && !reader.NextResult())
            return;
        for (int column = 0; column < reader.FieldCount(); ++column) {
            reader.ColumnTypeName(column);
            try {
                reader.GetValue(column);
                reader.GetString(column);
            } catch (const Error&) {
                // a NULL or a value of another kind
            }
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = data[0] == 0 ? qsizetype(1) << 20 : qsizetype(data[0]);
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        Testing::CannedHost host(reply, chunk);
        TdsDataReader reader(host, Deadline{}, {});
        reader.Start();
        ReadAll(reader);
    } catch (const Error&) {
    }
    try {
        PreLogin::Decode(reply);
    } catch (const Error&) {
    }
    return 0;
}
