#include "platform/tds/Collation.h"

#include <QByteArray>

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Quillfen::Tds {

namespace {

int CodePageOfLanguage(std::uint32_t lcid)
{
    const std::uint32_t language = lcid & 0x3FF;
    switch (language) {
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
        return 1250;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
        return 1251;
    case 0x08:
        return 1253;
    case 0x1F: case 0x2C: case 0x43:
        return 1254;
    case 0x0D:
        return 1255;
    case 0x01: case 0x20: case 0x29:
        return 1256;
    case 0x25: case 0x26: case 0x27:
        return 1257;
    case 0x2A:
        return 1258;
    case 0x1E:
        return 874;
    case 0x11:
        return 932;
    case 0x04:
        // Chinese: simplified for the PRC and Singapore, traditional otherwise.
        return (lcid == 0x0804 || lcid == 0x1004) ? 936 : 950;
    case 0x12:
        return 949;
    default:
        return 1252;
    }
}

int CodePageOfSortId(std::uint8_t sortId)
{
    if (sortId >= 30 && sortId <= 34)
        return 437;
    if ((sortId >= 40 && sortId <= 49) || (sortId >= 55 && sortId <= 61))
        return 850;
    if (sortId >= 80 && sortId <= 96)
        return 1250;
    if (sortId >= 104 && sortId <= 108)
        return 1251;
    if (sortId >= 112 && sortId <= 124)
        return 1253;
    if (sortId >= 128 && sortId <= 130)
        return 1254;
    if (sortId >= 136 && sortId <= 138)
        return 1255;
    if (sortId >= 144 && sortId <= 146)
        return 1256;
    if (sortId >= 152 && sortId <= 160)
        return 1257;
    return 1252;
}

// The upper half of code page 1252; 0 marks the five bytes it leaves undefined.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString DecodeCp1252(const std::uint8_t* data, std::size_t size)
{
    QString text(qsizetype(size), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b >= 0x80 && b < 0xA0) {
            // Undefined bytes pass through as their C1 control, as Windows does.
            const char16_t mapped = Cp1252High[b - 0x80];
            out[i] = QChar(mapped ? mapped : char16_t(b));
        } else {
            out[i] = QChar(char16_t(b));
        }
    }
    return text;
}

// One converter per code page, kept for the life of the process and closed at exit.
struct Converter {
    iconv_t Handle = iconv_t(-1);
    explicit Converter(int codePage)
    {
        const QByteArray name = "CP" + QByteArray::number(codePage);
        Handle = iconv_open("UTF-16LE", name.constData());
    }
    ~Converter()
    {
        if (Handle != iconv_t(-1))
            iconv_close(Handle);
    }
};

QString DecodeWithIconv(const std::uint8_t* data, std::size_t size, int codePage)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<Converter>> converters;
    std::lock_guard lock(mutex);
    auto found = converters.find(codePage);
    if (found == converters.end())
        found = converters.emplace(codePage, std::make_unique<Converter>(codePage)).first;
    if (found->second->Handle == iconv_t(-1))
        return DecodeCp1252(data, size);
    iconv_t converter = found->second->Handle;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Every input byte gives at most one UTF-16 unit in these code pages.
    std::vector<char> output((size + 1) * 4);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t inLeft = size;
    char* out = output.data();
    std::size_t outLeft = output.size();
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != std::size_t(-1))
            break;
        // Code pages with combining marks (1255, 1258) hold back the last character
        // in case a mark follows; it comes before the bad byte, so flush it first.
        iconv(converter, nullptr, nullptr, &out, &outLeft);
        if (outLeft < 2)
            break;
        // An invalid or cut-off sequence: one replacement character, then go on.
        *out++ = char(0xFD);
        *out++ = char(0xFF);
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    iconv(converter, nullptr, nullptr, &out, &outLeft);
    const qsizetype units = qsizetype(out - output.data()) / 2;
    return QString(reinterpret_cast<const QChar*>(output.data()), units);
}

}

int Collation::CodePage() const
{
    if (IsUtf8())
        return 65001;
    if (SortId != 0)
        return CodePageOfSortId(SortId);
    return CodePageOfLanguage(Lcid());
}

QString DecodeCodePage(const std::uint8_t* data, std::size_t size, int codePage)
{
    bool ascii = true;
    for (std::size_t i = 0; i < size && ascii; ++i)
        ascii = data[i] < 0x80;
    if (ascii)
        return QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    if (codePage == 65001)
        return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (codePage == 1252)
        return DecodeCp1252(data, size);
    return DecodeWithIconv(data, size, codePage);
}

}
