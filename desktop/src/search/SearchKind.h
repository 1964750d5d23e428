#pragma once

#include <QHashFunctions>

#include <array>
#include <cstddef>

namespace Quillfen::Trawl {

// The kinds of catalog object a search can cover. The numbers are stored in
// project files and reports, so they never change.
enum class SearchKind : int {
    Table = 0,
    View = 1,
    Procedure = 2,
    Function = 3,
    Trigger = 4,
    Synonym = 5,
    Sequence = 6,
    Type = 7,
};

// Every kind, in number order.
inline constexpr std::array<SearchKind, 8> AllSearchKinds = {
    SearchKind::Table,   SearchKind::View,    SearchKind::Procedure, SearchKind::Function,
    SearchKind::Trigger, SearchKind::Synonym, SearchKind::Sequence,  SearchKind::Type,
};

// Whether objects of the kind carry code (views, procedures, functions and
// triggers). Every part of the engine asks this one rule.
constexpr bool HasCode(SearchKind kind)
{
    const int value = static_cast<int>(kind);
    return value >= 1 && value <= 4;
}

inline size_t qHash(SearchKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

}
