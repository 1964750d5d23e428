#pragma once

#include "search/ScriptLine.h"

#include <QList>
#include <QString>

namespace Quillfen::Trawl {

// The script of one object a search found, with the lines the search's text
// matches, in line order.
struct SearchScript {
    QString Script;
    QList<ScriptLine> Lines;

    // The lines compare as the same list, not by their items: a script view only
    // asks whether it still holds the reading it was given.
    bool operator==(const SearchScript& other) const
    {
        return Script == other.Script && Lines.constData() == other.Lines.constData()
               && Lines.size() == other.Lines.size();
    }
};

}
