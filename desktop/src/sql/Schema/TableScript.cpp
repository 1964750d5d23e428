#include "sql/Schema/TableScript.h"

#include "foundation/ArgumentError.h"
#include "foundation/OrdinalIgnoreCase.h"
#include "sql/Schema/ScriptSafety.h"

#include <QStringList>

namespace Quillfen::Sql::Schema {

namespace {

const QString Indent = QStringLiteral("    ");
const QString Go = QStringLiteral("GO\n");

bool IsUnscriptedIndexType(const QString& type)
{
    return type == u"XML" || type == u"SPATIAL" || type == u"NONCLUSTERED HASH";
}

// Graph pseudo-columns are keywords, not names: brackets would turn them into
// ordinary (missing) columns.
QString QuoteColumn(const QString& name)
{
    if (name == u"$node_id" || name == u"$edge_id" || name == u"$from_id" || name == u"$to_id")
        return name;
    return TableScript::Quote(name);
}

QString Literal(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("N'") + doubled + u'\'';
}

// "NO_ACTION" is the default and is left out; SET_NULL reads SET NULL.
QString Action(const QString& keyword, const QString& action)
{
    if (action == u"NO_ACTION")
        return {};
    QString words = action;
    words.replace(u'_', u' ');
    return keyword + words;
}

QString ColumnList(const QList<IndexColumn>& columns)
{
    QStringList parts;
    for (const IndexColumn& column : columns)
        parts.append(QuoteColumn(column.Name) + (column.IsDescending ? QStringLiteral(" DESC") : QString()));
    return parts.join(QStringLiteral(", "));
}

QString QuotedList(const QStringList& names)
{
    QStringList parts;
    for (const QString& name : names)
        parts.append(TableScript::Quote(name));
    return parts.join(QStringLiteral(", "));
}

QString KeyLine(const IndexInfo& index)
{
    return QStringLiteral("CONSTRAINT ") + TableScript::Quote(index.Name) + u' '
           + (index.IsPrimaryKey ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE")) + u' '
           + (index.IsClustered() ? QStringLiteral("CLUSTERED") : QStringLiteral("NONCLUSTERED")) + QStringLiteral(" (")
           + ColumnList(index.KeyColumns()) + u')';
}

QString CheckLine(const CheckConstraintInfo& check)
{
    return QStringLiteral("CONSTRAINT ") + TableScript::Quote(check.Name) + QStringLiteral(" CHECK ") + check.Definition;
}

QString EdgeLine(const EdgeConstraintInfo& edge)
{
    QStringList connections;
    for (const EdgeConnection& connection : edge.Connections)
        connections.append(TableScript::QuoteName(connection.FromSchema, connection.FromTable) + QStringLiteral(" TO ")
                           + TableScript::QuoteName(connection.ToSchema, connection.ToTable));
    return QStringLiteral("CONSTRAINT ") + TableScript::Quote(edge.Name) + QStringLiteral(" CONNECTION (")
           + connections.join(QStringLiteral(", ")) + u')' + Action(QStringLiteral(" ON DELETE "), edge.OnDelete);
}

QString Where(const IndexInfo& index)
{
    return index.Filter ? QStringLiteral(" WHERE ") + *index.Filter : QString();
}

std::optional<QString> CreateIndex(const QString& table, const IndexInfo& index)
{
    if (IsUnscriptedIndexType(index.Type))
        return std::nullopt;
    const QString on = TableScript::Quote(index.Name) + QStringLiteral(" ON ") + table;
    if (index.Type == u"CLUSTERED COLUMNSTORE")
        return QStringLiteral("CREATE CLUSTERED COLUMNSTORE INDEX ") + on;
    if (index.Type == u"NONCLUSTERED COLUMNSTORE") {
        QStringList columns;
        for (const IndexColumn& column : index.Columns)
            columns.append(QuoteColumn(column.Name));
        return QStringLiteral("CREATE NONCLUSTERED COLUMNSTORE INDEX ") + on + QStringLiteral(" (")
               + columns.join(QStringLiteral(", ")) + u')' + Where(index);
    }
    QString statement = QStringLiteral("CREATE ") + (index.IsUnique ? QStringLiteral("UNIQUE ") : QString())
                        + index.Type + QStringLiteral(" INDEX ") + on + QStringLiteral(" (")
                        + ColumnList(index.KeyColumns()) + u')';
    const QList<IndexColumn> included = index.IncludedColumns();
    if (!included.isEmpty()) {
        QStringList columns;
        for (const IndexColumn& column : included)
            columns.append(QuoteColumn(column.Name));
        statement += QStringLiteral(" INCLUDE (") + columns.join(QStringLiteral(", ")) + u')';
    }
    return statement + Where(index);
}

QString IndexStatement(const QString& table, const IndexInfo& index)
{
    if (const std::optional<QString> statement = CreateIndex(table, index))
        return *statement + u'\n' + Go;
    return QStringLiteral("-- ")
           + ScriptSafety::CommentText(index.Type + QStringLiteral(" index ") + TableScript::Quote(index.Name)
                                       + QStringLiteral(" is not scripted"))
           + u'\n';
}

QString AddForeignKey(const QString& table, const ForeignKeyInfo& key)
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") + TableScript::Quote(key.Name)
           + QStringLiteral(" FOREIGN KEY (") + QuotedList(key.Columns) + QStringLiteral(") REFERENCES ")
           + TableScript::QuoteName(key.ReferencedSchema, key.ReferencedTable) + QStringLiteral(" (")
           + QuotedList(key.ReferencedColumns) + u')' + Action(QStringLiteral(" ON DELETE "), key.OnDelete)
           + Action(QStringLiteral(" ON UPDATE "), key.OnUpdate);
}

QString NoCheck(const QString& table, const QString& constraint)
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" NOCHECK CONSTRAINT ") + TableScript::Quote(constraint)
           + u'\n' + Go;
}

QString ForeignKeyStatement(const QString& table, const ForeignKeyInfo& key)
{
    QString text = AddForeignKey(table, key) + u'\n' + Go;
    if (key.IsDisabled)
        text += NoCheck(table, key.Name);
    return text;
}

// The lines of a parenthesised body: each after the indent, joined by "," and LF.
QString Body(const QStringList& lines)
{
    return QStringLiteral("(\n") + Indent + lines.join(QStringLiteral(",\n") + Indent) + QStringLiteral("\n)\n");
}

QString ExternalStatement(const QString& table, const TableInfo& info, const std::optional<QString>& collation)
{
    if (!info.External)
        throw ArgumentError(QStringLiteral("The table is not an external table."), QStringLiteral("Table"));
    const ExternalTableInfo& external = *info.External;
    QStringList options{QStringLiteral("DATA_SOURCE = ") + TableScript::Quote(external.DataSource)};
    if (external.Location)
        options.append(QStringLiteral("LOCATION = ") + Literal(*external.Location));
    if (external.FileFormat)
        options.append(QStringLiteral("FILE_FORMAT = ") + TableScript::Quote(*external.FileFormat));
    if (external.RemoteSchema)
        options.append(QStringLiteral("SCHEMA_NAME = ") + Literal(*external.RemoteSchema));
    if (external.RemoteObject)
        options.append(QStringLiteral("OBJECT_NAME = ") + Literal(*external.RemoteObject));
    QStringList columns;
    for (const ColumnInfo& column : info.Columns)
        columns.append(TableScript::ColumnLine(column, collation));
    return QStringLiteral("-- External table: reject and distribution options, if set, are not scripted\n")
           + QStringLiteral("CREATE EXTERNAL TABLE ") + table + u'\n' + Body(columns) + QStringLiteral("WITH (")
           + options.join(QStringLiteral(", ")) + QStringLiteral(")\n") + Go;
}

}

QString TableScript::Quote(const QString& name)
{
    QString doubled = name;
    doubled.replace(u']', QStringLiteral("]]"));
    return u'[' + doubled + u']';
}

QString TableScript::QuoteName(const QString& schema, const QString& name)
{
    return Quote(schema) + u'.' + Quote(name);
}

QString TableScript::ColumnLine(const ColumnInfo& column, const std::optional<QString>& databaseCollation)
{
    QString line = Quote(column.Name);
    if (column.Computed) {
        line += QStringLiteral(" AS ") + *column.Computed;
        if (column.IsPersisted) {
            line += QStringLiteral(" PERSISTED");
            if (!column.Nullable)
                line += QStringLiteral(" NOT NULL");
        }
        return line;
    }
    line += u' ' + ScriptSafety::TypeText(column.Type);
    if (column.Collation && !(databaseCollation && EqualsOrdinalIgnoreCase(*column.Collation, *databaseCollation)))
        line += QStringLiteral(" COLLATE ") + *column.Collation;
    if (column.IsSparse)
        line += QStringLiteral(" SPARSE");
    if (column.MaskingFunction) {
        QString function = *column.MaskingFunction;
        function.replace(u'\'', QStringLiteral("''"));
        line += QStringLiteral(" MASKED WITH (FUNCTION = '") + function + QStringLiteral("')");
    }
    if (column.Encryption)
        line += QStringLiteral(" ENCRYPTED WITH (COLUMN_ENCRYPTION_KEY = ") + Quote(column.Encryption->KeyName)
                + QStringLiteral(", ENCRYPTION_TYPE = ") + column.Encryption->Type + QStringLiteral(", ALGORITHM = '")
                + column.Encryption->Algorithm + QStringLiteral("')");
    if (column.IsIdentity)
        line += QStringLiteral(" IDENTITY(") + column.IdentitySeed.value_or(QStringLiteral("1")) + QStringLiteral(", ")
                + column.IdentityIncrement.value_or(QStringLiteral("1")) + u')';
    if (column.IsRowGuid)
        line += QStringLiteral(" ROWGUIDCOL");
    line += column.Nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (column.Default) {
        if (column.DefaultName)
            line += QStringLiteral(" CONSTRAINT ") + Quote(*column.DefaultName);
        line += QStringLiteral(" DEFAULT ") + *column.Default;
    }
    return line;
}

QString TableScript::Create(const TableInfo& table, const std::optional<QString>& databaseCollation)
{
    const QString name = QuoteName(table.Schema, table.Name);
    if (table.External)
        return ExternalStatement(name, table, databaseCollation);
    if (table.Kind == TableKind::FileTable)
        return QStringLiteral("-- FileTable: SQL Server makes its columns, keys and indexes; the "
                              "FILETABLE_DIRECTORY and FILETABLE_COLLATE_FILENAME options are not scripted\n")
               + QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" AS FILETABLE\n") + Go;

    QString script;
    if (table.IsMemoryOptimized)
        script += QStringLiteral("-- Memory-optimized table: WITH (MEMORY_OPTIMIZED = ON) is not scripted\n");
    if (table.HistoryTable)
        script += QStringLiteral("-- System-versioned table with history in ") + ScriptSafety::CommentText(*table.HistoryTable)
                  + QStringLiteral(": the PERIOD and SYSTEM_VERSIONING options are not scripted\n");

    QStringList inner;
    for (const ColumnInfo& column : table.Columns)
        inner.append(ColumnLine(column, databaseCollation));
    for (const IndexInfo& index : table.Indexes)
        if (index.IsPrimaryKey || index.IsUniqueConstraint)
            inner.append(KeyLine(index));
    for (const CheckConstraintInfo& check : table.CheckConstraints)
        inner.append(CheckLine(check));
    for (const EdgeConstraintInfo& edge : table.EdgeConstraints)
        inner.append(EdgeLine(edge));

    const QString kind = table.Kind == TableKind::Node   ? QStringLiteral("AS NODE")
                         : table.Kind == TableKind::Edge ? QStringLiteral("AS EDGE")
                                                         : QString();
    if (inner.isEmpty()) {
        script += QStringLiteral("CREATE TABLE ") + name + (kind.isEmpty() ? QString() : u' ' + kind) + u'\n' + Go;
    } else {
        script += QStringLiteral("CREATE TABLE ") + name + u'\n' + Body(inner);
        if (!kind.isEmpty())
            script += kind + u'\n';
        script += Go;
    }

    for (const CheckConstraintInfo& check : table.CheckConstraints)
        if (check.IsDisabled)
            script += NoCheck(name, check.Name);
    for (const EdgeConstraintInfo& edge : table.EdgeConstraints)
        if (edge.IsDisabled)
            script += NoCheck(name, edge.Name);
    for (const ForeignKeyInfo& key : table.ForeignKeys)
        script += ForeignKeyStatement(name, key);
    for (const IndexInfo& index : table.Indexes)
        if (!index.IsPrimaryKey && !index.IsUniqueConstraint)
            script += IndexStatement(name, index);
    return script;
}

}
