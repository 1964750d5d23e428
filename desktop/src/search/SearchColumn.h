#pragma once

#include <QString>

namespace Quillfen::Trawl {

// One column of a catalog table or view. The searcher matches Name only; Type
// travels with the record.
struct SearchColumn {
    QString Name;
    // The type's name as the server names it; empty when it gives none.
    QString Type;

    bool operator==(const SearchColumn&) const = default;
};

}
