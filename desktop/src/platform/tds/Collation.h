#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace Quillfen::Tds {

// A column's collation as sent on the wire; it decides how char and varchar bytes
// become text.
struct Collation {
    std::uint32_t Info = 0;  // LCID in bits 0-19, flags in 20-27, version in 28-31
    std::uint8_t SortId = 0;

    static constexpr std::uint32_t Utf8Flag = 1u << 26;

    bool IsUtf8() const { return (Info & Utf8Flag) != 0; }
    std::uint32_t Lcid() const { return Info & 0xFFFFF; }
    // The Windows code page of the collation's single-byte or double-byte text; 65001
    // for UTF-8 collations, 1252 when the locale is unknown.
    int CodePage() const;
    bool operator==(const Collation&) const = default;
};

// Turns bytes of a code page into text: UTF-8 and 1252 directly, the others through
// iconv. Bytes that are not valid become U+FFFD, never an error.
QString DecodeCodePage(const std::uint8_t* data, std::size_t size, int codePage);

}
