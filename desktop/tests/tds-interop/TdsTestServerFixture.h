#pragma once

#include "RawTdsClient.h"

#include "support/QtPrinters.h"
#include "support/tds/CatalogAnswers.h"
#include "support/tds/TdsTestServer.h"

#include <gtest/gtest.h>

#include <QFile>

namespace Quillfen::Testing::Tds {

using namespace std::chrono_literals;

inline void PrintTo(const ReceivedParameter& p, std::ostream* out)
{
    *out << p.Name.toStdString() << " " << p.TypeName.toStdString() << " = "
         << (p.Value ? p.Value->toStdString() : std::string("NULL")) << (p.IsOutput ? " OUTPUT" : "");
}

// One CA and its certificates for the whole test program.
inline std::shared_ptr<const TestCertificates> SharedCertificates()
{
    static auto certificates = TestCertificates::Create();
    return certificates;
}

inline FixtureCatalog SampleCatalog()
{
    QFile file(QStringLiteral(QUILLFEN_SAMPLE_CATALOG));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("sample catalog missing");
    return FixtureCatalog::Parse(file.readAll());
}

// A running server on the sample catalog that the raw client can reach
// without TLS, with one SQL login.
class TdsTestServerTest : public ::testing::Test {
protected:
    TdsTestServerTest() : server(MakeOptions()) {}

    static ServerOptions MakeOptions()
    {
        ServerOptions options;
        options.Encryption = EncryptionMode::Optional;  // the raw client speaks plain TCP
        options.Certificates = SharedCertificates();
        options.Logins.append({QStringLiteral("tester"), QStringLiteral("Pa55-word")});
        options.StallLimit = 5s;
        return options;
    }

    void SetUp() override
    {
        server.SetCatalog(SampleCatalog());
        server.Start();
    }

    std::unique_ptr<RawTdsClient> LoggedIn(std::uint32_t packetSize = 4096)
    {
        auto client = std::make_unique<RawTdsClient>(server.Port());
        DecodedReply reply = client->Login(QStringLiteral("tester"), QStringLiteral("Pa55-word"), QStringLiteral("Sales"), packetSize);
        EXPECT_TRUE(reply.LoginAck);
        return client;
    }

    static CannedReply Numbers(int count)
    {
        ResultSet set;
        ColumnSpec n;
        n.Name = QStringLiteral("N");
        n.Type = SqlType::Int;
        set.Columns = {n};
        for (int i = 1; i <= count; ++i) set.Rows.append(SqlRow{std::int64_t(i)});
        CannedReply reply;
        reply.ResultSets = {set};
        return reply;
    }

    TdsTestServer server;
};

// Feature data of a LOGIN7 FeatureExt option.
inline QByteArray Feature(std::uint8_t id, const QByteArray& data)
{
    QByteArray f(1, char(id));
    for (int i = 0; i < 4; ++i) f.append(char((data.size() >> (8 * i)) & 0xFF));
    return f + data;
}

inline QByteArray LengthPrefixedUtf16(const QString& text)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray out;
    for (int i = 0; i < 4; ++i) out.append(char((bytes.size() >> (8 * i)) & 0xFF));
    return out + bytes;
}

}
