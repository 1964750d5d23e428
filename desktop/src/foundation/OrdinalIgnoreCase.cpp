#include "foundation/OrdinalIgnoreCase.h"

#include <QChar>
#include <QHashFunctions>

namespace Quillfen {

namespace {

char32_t Upper(QChar unit)
{
    // Surrogate halves map to themselves, so folding stays per code unit.
    return QChar::toUpper(static_cast<char32_t>(unit.unicode()));
}

}

int CompareOrdinalIgnoreCase(QStringView left, QStringView right)
{
    const qsizetype length = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const char32_t a = Upper(left[i]);
        const char32_t b = Upper(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

bool EqualsOrdinalIgnoreCase(QStringView left, QStringView right)
{
    return left.size() == right.size() && CompareOrdinalIgnoreCase(left, right) == 0;
}

std::size_t HashOrdinalIgnoreCase(QStringView text)
{
    std::size_t hash = 14695981039346656037ull;
    for (const QChar unit : text) {
        hash ^= Upper(unit);
        hash *= 1099511628211ull;
    }
    return hash;
}

}
