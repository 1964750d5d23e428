#pragma once

#include <QString>

namespace Quillfen::Sql::Schema {

// Turns a data type as the catalog describes it into its T-SQL text, such as
// nvarchar(50), decimal(18,2), varbinary(max) or dbo.Phone.
class SqlTypeNames {
public:
    // maxLength is the catalog's max_length in bytes, -1 meaning max. The schema
    // matters only for user-defined types; system base types are passed "sys".
    static QString Format(const QString& typeName, const QString& schema, bool isUserDefined, qint16 maxLength,
                          quint8 precision, quint8 scale);
};

}
