#pragma once

#include <QStringView>

#include <cstddef>

namespace Quillfen {

// "Ordinal, ignoring case": UTF-16 code units compared after simple upper-casing of
// each unit, the same under every locale. Every part that compares names, servers
// or logins this way uses these functions.
int CompareOrdinalIgnoreCase(QStringView left, QStringView right);
bool EqualsOrdinalIgnoreCase(QStringView left, QStringView right);
// A hash consistent with EqualsOrdinalIgnoreCase.
std::size_t HashOrdinalIgnoreCase(QStringView text);

}
