#include "sql/Schema/ObjectScript.h"

#include "sql/Schema/ScriptSafety.h"
#include "sql/Schema/TableScript.h"

#include <QStringList>

namespace Quillfen::Sql::Schema {

namespace {

const QString Indent = QStringLiteral("    ");
const QString Go = QStringLiteral("GO\n");

}

QString ObjectScript::Type(const UserTypeInfo& type, const std::optional<QString>& databaseCollation)
{
    const QString name = TableScript::QuoteName(type.Schema, type.Name);
    if (type.IsTableType) {
        QStringList columns;
        for (const ColumnInfo& column : type.Columns)
            columns.append(TableScript::ColumnLine(column, databaseCollation));
        return QStringLiteral("-- Keys, defaults, checks and indexes of a table type are not scripted\n")
               + QStringLiteral("CREATE TYPE ") + name + QStringLiteral(" AS TABLE\n") + QStringLiteral("(\n") + Indent
               + columns.join(QStringLiteral(",\n") + Indent) + QStringLiteral("\n)\n") + Go;
    }
    if (!type.BaseType)
        return QStringLiteral("-- ")
               + ScriptSafety::CommentText(QStringLiteral("Type ") + name
                                           + QStringLiteral(" is implemented in an assembly and is not scripted"))
               + u'\n';
    return QStringLiteral("CREATE TYPE ") + name + QStringLiteral(" FROM ") + *type.BaseType
           + (type.Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL")) + u'\n' + Go;
}

QString ObjectScript::Sequence(const SequenceInfo& sequence)
{
    QStringList options{
        // The type may be a user-defined alias type, named by the database's owner.
        QStringLiteral("AS ")
            + (ScriptSafety::IsRegularIdentifier(sequence.Type) ? sequence.Type : TableScript::Quote(sequence.Type)),
        QStringLiteral("START WITH ") + sequence.Start,
        QStringLiteral("INCREMENT BY ") + sequence.Increment,
        QStringLiteral("MINVALUE ") + sequence.Minimum,
        QStringLiteral("MAXVALUE ") + sequence.Maximum,
        sequence.IsCycling ? QStringLiteral("CYCLE") : QStringLiteral("NO CYCLE"),
    };
    if (sequence.Cache)
        options.append(*sequence.Cache == u"NO CACHE" ? *sequence.Cache : QStringLiteral("CACHE ") + *sequence.Cache);
    QString script = QStringLiteral("CREATE SEQUENCE ") + TableScript::QuoteName(sequence.Schema, sequence.Name) + u'\n';
    for (const QString& option : options)
        script += Indent + option + u'\n';
    return script + Go;
}

QString ObjectScript::Synonym(const SynonymInfo& synonym)
{
    return QStringLiteral("CREATE SYNONYM ") + TableScript::QuoteName(synonym.Schema, synonym.Name)
           + QStringLiteral(" FOR ") + synonym.Target + u'\n' + Go;
}

}
