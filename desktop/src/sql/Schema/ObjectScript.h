#pragma once

#include "sql/Schema/SequenceInfo.h"
#include "sql/Schema/SynonymInfo.h"
#include "sql/Schema/UserTypeInfo.h"

#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema {

// Writes the T-SQL of the catalog objects whose definition SQL Server keeps no text
// of: user-defined types, sequences and synonyms. Same conventions as TableScript.
class ObjectScript {
public:
    // The database collation goes to the column lines of a table type. A type
    // implemented in an assembly has no T-SQL form and gives one comment line.
    static QString Type(const UserTypeInfo& type, const std::optional<QString>& databaseCollation);
    static QString Sequence(const SequenceInfo& sequence);
    static QString Synonym(const SynonymInfo& synonym);
};

}
