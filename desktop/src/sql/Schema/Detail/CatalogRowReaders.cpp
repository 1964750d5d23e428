#include "sql/Schema/Detail/CatalogRowReaders.h"

#include "sql/Schema/SqlTypeNames.h"

#include <QVariant>

namespace Quillfen::Sql::Schema::Detail {

namespace {

using Tds::DataReader;

enum class OptionKind { Switch, Text };

struct OptionColumn {
    const char16_t* Name;
    int Column;
    OptionKind Kind;
};

constexpr OptionColumn Options[] = {
    {u"Auto close", 7, OptionKind::Switch},
    {u"Auto shrink", 8, OptionKind::Switch},
    {u"Auto create statistics", 9, OptionKind::Switch},
    {u"Auto update statistics", 10, OptionKind::Switch},
    {u"Auto update statistics asynchronously", 11, OptionKind::Switch},
    {u"Read committed snapshot", 12, OptionKind::Switch},
    {u"Snapshot isolation", 13, OptionKind::Text},
    {u"Page verify", 14, OptionKind::Text},
    {u"ANSI NULLS enabled", 15, OptionKind::Switch},
    {u"ANSI padding enabled", 16, OptionKind::Switch},
    {u"ANSI warnings enabled", 17, OptionKind::Switch},
    {u"Arithmetic abort enabled", 18, OptionKind::Switch},
    {u"Quoted identifiers enabled", 19, OptionKind::Switch},
    {u"Concatenate null yields null", 20, OptionKind::Switch},
    {u"Numeric round-abort", 21, OptionKind::Switch},
    {u"Recursive triggers", 22, OptionKind::Switch},
    {u"Forced parameterization", 23, OptionKind::Switch},
    {u"Read only", 24, OptionKind::Switch},
    {u"User access", 25, OptionKind::Text},
    {u"Containment", 26, OptionKind::Text},
    {u"Delayed durability", 27, OptionKind::Text},
    {u"Query Store", 28, OptionKind::Switch},
    {u"Encryption (TDE)", 29, OptionKind::Switch},
    {u"Target recovery time (seconds)", 30, OptionKind::Text},
    {u"Trustworthy", 31, OptionKind::Switch},
    {u"Cross-database ownership chaining", 32, OptionKind::Switch},
    {u"Service Broker", 33, OptionKind::Switch},
};

// Any value as invariant text: a description as spelt, a number in plain digits.
QString InvariantText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        if (value.canConvert<qlonglong>()) {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            if (ok)
                return QString::number(number);
        }
        return value.toString();
    }
}

// A count the server may send as any numeric type; NULL counts as 0.
qint64 Count(const DataReader& reader, int column)
{
    if (reader.IsNull(column))
        return 0;
    const QVariant value = reader.GetValue(column);
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok)
        return number;
    const QString text = value.toString();
    const qsizetype dot = text.indexOf(u'.');
    const qlonglong whole = (dot < 0 ? text : text.left(dot)).toLongLong(&ok);
    return ok ? whole : static_cast<qint64>(value.toDouble());
}

std::optional<QString> Trimmed(const std::optional<QString>& text)
{
    return text ? std::optional<QString>(text->trimmed()) : std::nullopt;
}

QString FormatType(const DataReader& reader, int first)
{
    return SqlTypeNames::Format(reader.GetString(first), reader.GetString(first + 1), reader.GetBoolean(first + 2),
                                reader.GetInt16(first + 3), reader.GetByte(first + 4), reader.GetByte(first + 5));
}

}

QList<DatabaseOption> CatalogRowReaders::ReadOptions(const DataReader& reader)
{
    QList<DatabaseOption> options;
    for (const OptionColumn& option : Options) {
        if (reader.IsNull(option.Column))
            continue;
        const QString value = option.Kind == OptionKind::Switch
                                  ? (reader.GetBoolean(option.Column) ? QStringLiteral("ON") : QStringLiteral("OFF"))
                                  : InvariantText(reader.GetValue(option.Column));
        options.append(DatabaseOption{QString::fromUtf16(option.Name), value});
    }
    return options;
}

TableRow CatalogRowReaders::ReadTable(const DataReader& reader)
{
    TableRow row;
    row.Schema = reader.GetString(1);
    row.Name = reader.GetString(2);
    if (reader.GetBoolean(9))
        row.Kind = TableKind::Node;
    else if (reader.GetBoolean(10))
        row.Kind = TableKind::Edge;
    else if (reader.GetBoolean(11))
        row.Kind = TableKind::External;
    else if (reader.GetBoolean(12))
        row.Kind = TableKind::FileTable;
    row.Created = reader.GetDateTime(3);
    row.Modified = reader.GetDateTime(4);
    row.FileGroup = reader.GetStringOrNull(5);
    row.IsMemoryOptimized = reader.GetBoolean(6);
    row.TemporalType = reader.GetString(7);
    row.HistoryTable = reader.GetStringOrNull(8);
    if (!reader.IsNull(13))
        row.External = ExternalTableInfo{reader.GetString(13), reader.GetStringOrNull(14), reader.GetStringOrNull(15),
                                         reader.GetStringOrNull(16), reader.GetStringOrNull(17)};
    return row;
}

ColumnRow CatalogRowReaders::ReadColumn(const DataReader& reader)
{
    ColumnRow row;
    row.Name = reader.GetString(2);
    row.Type = FormatType(reader, 3);
    row.Nullable = reader.GetBoolean(9);
    row.IsIdentity = reader.GetBoolean(10);
    row.IdentitySeed = reader.GetStringOrNull(11);
    row.IdentityIncrement = reader.GetStringOrNull(12);
    row.Computed = reader.GetStringOrNull(13);
    row.IsPersisted = reader.GetBoolean(14);
    row.DefaultName = reader.GetStringOrNull(15);
    row.Default = reader.GetStringOrNull(16);
    row.Collation = reader.GetStringOrNull(17);
    row.IsRowGuid = reader.GetBoolean(18);
    row.IsSparse = reader.GetBoolean(19);
    row.MaskingFunction = reader.GetStringOrNull(20);
    row.EncryptionType = reader.GetStringOrNull(21);
    row.EncryptionAlgorithm = reader.GetStringOrNull(22);
    row.EncryptionKey = reader.GetStringOrNull(23);
    if (const std::optional<QString> baseName = reader.GetStringOrNull(24))
        row.BaseType = SqlTypeNames::Format(*baseName, QStringLiteral("sys"), false, reader.GetInt16(6),
                                            reader.GetByte(7), reader.GetByte(8));
    else
        row.BaseType = row.Type;
    row.GeneratedAlways = reader.GetStringOrNull(25);
    return row;
}

std::optional<qint64> CatalogRowReaders::ToMaxSize(qint64 pages)
{
    return pages < 0 ? std::nullopt : std::optional<qint64>(pages / 128);
}

QList<std::function<void()>> CatalogRowReaders::Make(DataReader& reader, Catalog& catalog)
{
    DataReader* r = &reader;
    Catalog* c = &catalog;
    return {
        // 1: the database and its options
        [r, c] {
            c->SetDatabase(DatabaseRow{r->GetString(0), r->GetString(1), r->GetByte(2), r->GetString(3),
                                       r->GetDateTime(4), r->GetStringOrNull(5), r->GetStringOrNull(6),
                                       ReadOptions(*r)});
        },
        // 2: files
        [r, c] {
            const bool percent = r->GetBoolean(6);
            const qint64 growth = r->GetInt64(5);
            c->AddFile(DatabaseFile{r->GetString(0), r->GetString(1), r->GetStringOrNull(2), r->GetInt64(3) / 128,
                                    ToMaxSize(r->GetInt64(4)), percent ? growth : growth / 128, percent});
        },
        // 3: schemas
        [r, c] { c->AddSchema(SchemaRow{r->GetInt32(0), r->GetString(1), r->GetString(2)}); },
        // 4: tables
        [r, c] { c->AddTable(r->GetInt32(0), ReadTable(*r)); },
        // 5: table columns
        [r, c] { c->AddColumn(r->GetInt32(0), r->GetInt32(1), ReadColumn(*r)); },
        // 6: indexes
        [r, c] {
            c->AddIndex(r->GetInt32(0), r->GetInt32(1),
                        IndexRow{r->GetString(2), r->GetString(3), r->GetBoolean(4), r->GetBoolean(5),
                                 r->GetBoolean(6), r->GetBoolean(7), r->GetStringOrNull(8)});
        },
        // 7: index columns
        [r, c] {
            c->AddIndexColumn(r->GetInt32(0), r->GetInt32(1),
                              IndexColumn{r->GetString(2), r->GetBoolean(3), r->GetBoolean(4)});
        },
        // 8: foreign keys
        [r, c] {
            c->AddForeignKey(r->GetInt32(0), r->GetInt32(1),
                             ForeignKeyRow{r->GetString(2), r->GetString(3), r->GetString(4), r->GetString(5),
                                           r->GetString(6), r->GetBoolean(7), r->GetBoolean(8)});
        },
        // 9: foreign key column pairs
        [r, c] { c->AddForeignKeyColumn(r->GetInt32(0), r->GetString(1), r->GetString(2)); },
        // 10: check constraints
        [r, c] {
            c->AddCheckConstraint(r->GetInt32(0), CheckConstraintInfo{r->GetString(1), r->GetStringOrNull(2),
                                                                      r->GetString(3), r->GetBoolean(4)});
        },
        // 11: edge constraints, one row per clause
        [r, c] {
            c->AddEdgeConnection(r->GetInt32(0), r->GetInt32(1),
                                 EdgeConstraintRow{r->GetString(2), r->GetString(3), r->GetBoolean(4)},
                                 EdgeConnection{r->GetString(5), r->GetString(6), r->GetString(7), r->GetString(8)});
        },
        // 12: views, procedures and functions
        [r, c] {
            c->AddModule(r->GetInt32(0),
                         ModuleRow{r->GetString(1), r->GetString(2), r->GetString(3), r->GetDateTime(4),
                                   r->GetDateTime(5), Trimmed(r->GetStringOrNull(6)), r->GetBoolean(7),
                                   r->GetBoolean(8), r->GetBoolean(9), r->GetStringOrNull(10)});
        },
        // 13: columns of views, table-valued functions and table types
        [r, c] {
            ColumnRow row;
            row.Name = r->GetString(2);
            row.Type = FormatType(*r, 3);
            row.Nullable = r->GetBoolean(9);
            row.IsIdentity = r->GetBoolean(10);
            row.Collation = r->GetStringOrNull(11);
            c->AddModuleColumn(r->GetInt32(0), r->GetInt32(1), std::move(row));
        },
        // 14: parameters
        [r, c] {
            c->AddParameter(r->GetInt32(0), r->GetInt32(1),
                            ParameterRow{r->GetString(2), FormatType(*r, 3), r->GetBoolean(9), r->GetBoolean(10)});
        },
        // 15: triggers
        [r, c] {
            c->AddTrigger(r->GetInt32(0),
                          TriggerRow{r->GetStringOrNull(1), r->GetString(2), r->GetStringOrNull(3), r->GetBoolean(4),
                                     r->GetBoolean(5), r->GetDateTime(6), r->GetDateTime(7),
                                     Trimmed(r->GetStringOrNull(8)), r->GetStringOrNull(9)});
        },
        // 16: user-defined types. A type implemented in an assembly has no system
        // base type (NULL), so that column is optional rather than failing the read.
        [r, c] {
            UserTypeRow row;
            row.Schema = r->GetString(1);
            row.Name = r->GetString(2);
            row.IsTableType = r->GetBoolean(3);
            if (!row.IsTableType) {
                if (const std::optional<QString> baseName = r->GetStringOrNull(4))
                    row.BaseType = SqlTypeNames::Format(*baseName, QStringLiteral("sys"), false, r->GetInt16(5),
                                                        r->GetByte(6), r->GetByte(7));
            }
            row.Nullable = r->GetBoolean(8);
            if (!r->IsNull(9))
                row.TableObjectId = r->GetInt32(9);
            c->AddUserType(r->GetInt32(0), std::move(row));
        },
        // 17: sequences
        [r, c] {
            std::optional<QString> cache;
            if (!r->GetBoolean(9))
                cache = QStringLiteral("NO CACHE");
            else if (!r->IsNull(10))
                cache = QString::number(r->GetInt32(10));
            c->AddSequence(r->GetInt32(0),
                           SequenceRow{r->GetString(1), r->GetString(2), r->GetString(3), r->GetString(4),
                                       r->GetString(5), r->GetString(6), r->GetString(7), r->GetBoolean(8), cache});
        },
        // 18: synonyms
        [r, c] { c->AddSynonym(r->GetInt32(0), SynonymRow{r->GetString(1), r->GetString(2), r->GetString(3)}); },
        // 19: principals
        [r, c] {
            c->AddPrincipal(r->GetInt32(0),
                            PrincipalRow{r->GetString(1), r->GetString(2), r->GetStringOrNull(3),
                                         r->GetStringOrNull(4), r->GetDateTime(5), r->GetStringOrNull(6)});
        },
        // 20: role memberships
        [r, c] { c->AddRoleMembership(r->GetString(0), r->GetString(1)); },
        // 21: permissions
        [r, c] {
            c->AddPermission(PermissionInfo{r->GetString(0), r->GetString(1), r->GetString(2), r->GetString(3),
                                            r->GetStringOrNull(4), r->GetStringOrNull(5)});
        },
        // 22: dependencies
        [r, c] {
            c->AddDependency(DependencyInfo{r->GetString(0), r->GetStringOrNull(1), r->GetStringOrNull(2),
                                            r->GetStringOrNull(3), r->GetString(4), r->GetStringOrNull(5)});
        },
        // 23: extended properties
        [r, c] {
            c->AddExtendedProperty(r->GetByte(0), r->GetInt32(1), r->GetInt32(2), r->GetString(3),
                                   r->GetStringOrNull(4).value_or(QString()));
        },
        // 24: row counts and space
        [r, c] {
            c->SetSpace(r->GetInt32(0),
                        TableSpace{Count(*r, 1), Count(*r, 2) * 8, Count(*r, 3) * 8, Count(*r, 4) * 8});
        },
    };
}

}
