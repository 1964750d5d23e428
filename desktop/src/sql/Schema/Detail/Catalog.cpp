#include "sql/Schema/Detail/Catalog.h"

#include "foundation/InvalidOperationError.h"

#include <QSet>

namespace Quillfen::Sql::Schema::Detail {

void Catalog::SetDatabase(DatabaseRow row) { database_ = std::move(row); }
void Catalog::AddFile(DatabaseFile file) { files_.append(std::move(file)); }
void Catalog::AddSchema(SchemaRow row) { schemas_.append(std::move(row)); }

void Catalog::AddTable(qint32 objectId, TableRow row)
{
    tables_.insert(objectId, std::move(row));
    tableIds_.append(objectId);
}

void Catalog::AddColumn(qint32 tableId, qint32 columnId, ColumnRow row)
{
    columnRows_[tableId].append({columnId, std::move(row)});
}

void Catalog::AddIndex(qint32 tableId, qint32 indexId, IndexRow row)
{
    indexes_[tableId].append({indexId, std::move(row)});
}

void Catalog::AddIndexColumn(qint32 tableId, qint32 indexId, IndexColumn column)
{
    indexColumns_[IndexKey(tableId, indexId)].append(std::move(column));
}

void Catalog::AddForeignKey(qint32 keyId, qint32 tableId, ForeignKeyRow row)
{
    foreignKeys_[tableId].append({keyId, std::move(row)});
}

void Catalog::AddForeignKeyColumn(qint32 keyId, QString column, QString referencedColumn)
{
    foreignKeyColumns_[keyId].append({std::move(column), std::move(referencedColumn)});
}

void Catalog::AddCheckConstraint(qint32 tableId, CheckConstraintInfo check)
{
    checks_[tableId].append(std::move(check));
}

void Catalog::AddEdgeConnection(qint32 tableId, qint32 constraintId, EdgeConstraintRow row, EdgeConnection connection)
{
    if (!edgeConnections_.contains(constraintId))
        edgeConstraints_[tableId].append({constraintId, std::move(row)});
    edgeConnections_[constraintId].append(std::move(connection));
}

void Catalog::AddModule(qint32 objectId, ModuleRow row)
{
    modules_.insert(objectId, std::move(row));
    moduleIds_.append(objectId);
}

void Catalog::AddModuleColumn(qint32 objectId, qint32 columnId, ColumnRow row)
{
    moduleColumnRows_[objectId].append({columnId, std::move(row)});
}

void Catalog::AddParameter(qint32 routineId, qint32 parameterId, ParameterRow row)
{
    parameters_[routineId].append({parameterId, std::move(row)});
}

void Catalog::AddTrigger(qint32 objectId, TriggerRow row) { triggers_.append({objectId, std::move(row)}); }
void Catalog::AddUserType(qint32 userTypeId, UserTypeRow row) { userTypes_.append({userTypeId, std::move(row)}); }
void Catalog::AddSequence(qint32 objectId, SequenceRow row) { sequences_.append({objectId, std::move(row)}); }
void Catalog::AddSynonym(qint32 objectId, SynonymRow row) { synonyms_.append({objectId, std::move(row)}); }
void Catalog::AddPrincipal(qint32 principalId, PrincipalRow row) { principals_.append({principalId, std::move(row)}); }

void Catalog::AddRoleMembership(QString role, QString member)
{
    roleMemberships_.append({std::move(role), std::move(member)});
}

void Catalog::AddPermission(PermissionInfo permission) { permissions_.append(std::move(permission)); }
void Catalog::AddDependency(DependencyInfo dependency) { dependencies_.append(std::move(dependency)); }

void Catalog::AddExtendedProperty(quint8 propertyClass, qint32 majorId, qint32 minorId, const QString& name,
                                  QString value)
{
    const PropertyKey key{propertyClass, majorId, minorId};
    if (name == u"MS_Description")
        descriptions_.insert(key, std::move(value));
    else if (name != u"microsoft_database_tools_support")
        extendedProperties_[key].append(ExtendedProperty{name, std::move(value)});
}

void Catalog::SetSpace(qint32 tableId, TableSpace space) { spaces_.insert(tableId, space); }

std::optional<QString> Catalog::Description(quint8 propertyClass, qint32 majorId, qint32 minorId) const
{
    const auto found = descriptions_.constFind(PropertyKey{propertyClass, majorId, minorId});
    if (found == descriptions_.cend())
        return std::nullopt;
    return *found;
}

QList<ExtendedProperty> Catalog::Properties(quint8 propertyClass, qint32 majorId, qint32 minorId) const
{
    return extendedProperties_.value(PropertyKey{propertyClass, majorId, minorId});
}

ColumnInfo Catalog::Column(qint32 objectId, qint32 columnId, const ColumnRow& row) const
{
    ColumnInfo column;
    column.Name = row.Name;
    column.Type = row.Type;
    column.Nullable = row.Nullable;
    column.IsIdentity = row.IsIdentity;
    column.Collation = row.Collation;
    column.Description = Description(1, objectId, columnId);
    column.ExtendedProperties = Properties(1, objectId, columnId);
    return column;
}

QList<ColumnInfo> Catalog::ModuleColumns(qint32 id) const
{
    QList<ColumnInfo> columns;
    for (const auto& [columnId, row] : moduleColumnRows_.value(id))
        columns.append(Column(id, columnId, row));
    return columns;
}

template <typename Info, typename Row>
Info Catalog::BuildObject(qint32 id, const Row& row) const
{
    Info object;
    object.Schema = row.Schema;
    object.Name = row.Name;
    object.Description = Description(1, id, 0);
    object.Created = row.Created;
    object.Modified = row.Modified;
    return object;
}

TableInfo Catalog::BuildTable(qint32 id, const TableRow& row) const
{
    TableInfo table = BuildObject<TableInfo>(id, row);
    table.Kind = row.Kind;
    table.FileGroup = row.FileGroup;
    table.IsMemoryOptimized = row.IsMemoryOptimized;
    table.TemporalType = row.TemporalType;
    table.HistoryTable = row.HistoryTable;
    table.External = row.External;

    for (const auto& [columnId, columnRow] : columnRows_.value(id)) {
        ColumnInfo column = Column(id, columnId, columnRow);
        column.IdentitySeed = columnRow.IdentitySeed;
        column.IdentityIncrement = columnRow.IdentityIncrement;
        column.Computed = columnRow.Computed;
        column.IsPersisted = columnRow.IsPersisted;
        column.DefaultName = columnRow.DefaultName;
        column.Default = columnRow.Default;
        column.IsRowGuid = columnRow.IsRowGuid;
        column.IsSparse = columnRow.IsSparse;
        column.MaskingFunction = columnRow.MaskingFunction;
        if (columnRow.EncryptionKey)
            column.Encryption = ColumnEncryption{*columnRow.EncryptionKey, columnRow.EncryptionType.value_or(QString()),
                                                 columnRow.EncryptionAlgorithm.value_or(QString())};
        column.BaseType = columnRow.BaseType ? columnRow.BaseType : std::optional<QString>(columnRow.Type);
        column.GeneratedAlways = columnRow.GeneratedAlways;
        table.Columns.append(std::move(column));
    }

    for (const auto& [indexId, indexRow] : indexes_.value(id))
        table.Indexes.append(IndexInfo{indexRow.Name, indexRow.Type, indexRow.IsUnique, indexRow.IsPrimaryKey,
                                       indexRow.IsUniqueConstraint, indexRow.IsDisabled, indexRow.Filter,
                                       indexColumns_.value(IndexKey(id, indexId))});

    for (const auto& [keyId, keyRow] : foreignKeys_.value(id)) {
        ForeignKeyInfo key;
        key.Name = keyRow.Name;
        for (const auto& [column, referenced] : foreignKeyColumns_.value(keyId)) {
            key.Columns.append(column);
            key.ReferencedColumns.append(referenced);
        }
        key.ReferencedSchema = keyRow.ReferencedSchema;
        key.ReferencedTable = keyRow.ReferencedTable;
        key.OnDelete = keyRow.OnDelete;
        key.OnUpdate = keyRow.OnUpdate;
        key.IsDisabled = keyRow.IsDisabled;
        key.IsNotTrusted = keyRow.IsNotTrusted;
        table.ForeignKeys.append(std::move(key));
    }

    table.CheckConstraints = checks_.value(id);
    for (const auto& [constraintId, constraintRow] : edgeConstraints_.value(id))
        table.EdgeConstraints.append(EdgeConstraintInfo{constraintRow.Name, edgeConnections_.value(constraintId),
                                                        constraintRow.OnDelete, constraintRow.IsDisabled});
    table.ExtendedProperties = Properties(1, id, 0);
    const auto space = spaces_.constFind(id);
    if (space != spaces_.cend())
        table.Space = *space;
    return table;
}

template <typename Module>
Module Catalog::BuildModule(qint32 id, const ModuleRow& row) const
{
    Module module = BuildObject<Module>(id, row);
    module.Definition = row.Definition;
    module.IsSchemaBound = row.IsSchemaBound;
    module.UsesAnsiNulls = row.UsesAnsiNulls;
    module.UsesQuotedIdentifier = row.UsesQuotedIdentifier;
    module.Columns = ModuleColumns(id);
    module.ExtendedProperties = Properties(1, id, 0);
    return module;
}

RoutineInfo Catalog::BuildRoutine(qint32 id, const ModuleRow& row) const
{
    RoutineInfo routine = BuildModule<RoutineInfo>(id, row);
    routine.Kind = row.Kind;
    routine.ExecuteAs = row.ExecuteAs;
    for (const auto& [parameterId, parameter] : parameters_.value(id)) {
        if (parameterId == 0) {
            if (!routine.ReturnType)
                routine.ReturnType = parameter.Type;
        } else if (parameterId > 0) {
            routine.Parameters.append(ParameterInfo{parameter.Name, parameter.Type, parameter.IsOutput,
                                                    parameter.IsReadOnly, Description(2, id, parameterId)});
        }
    }
    return routine;
}

DatabaseSchema Catalog::Build(const QString& server) const
{
    if (!database_)
        throw InvalidOperationError(QStringLiteral("The catalog query did not return the database."));
    const DatabaseRow& database = *database_;

    DatabaseSchema schema;
    schema.Server = server;
    schema.Database = database.Name;
    schema.Properties = DatabaseProperties{database.Collation,
                                           database.CompatibilityLevel,
                                           database.RecoveryModel,
                                           database.Created,
                                           database.Edition,
                                           database.ServiceObjective,
                                           Description(0, 0, 0),
                                           files_,
                                           Properties(0, 0, 0),
                                           database.Options};

    for (const SchemaRow& row : schemas_)
        schema.Schemas.append(SchemaInfo{row.Name, row.Owner, Description(3, row.Id, 0), Properties(3, row.Id, 0)});

    QSet<QString> listed;
    for (const qint32 id : tableIds_) {
        schema.Tables.append(BuildTable(id, tables_.value(id)));
        listed.insert(schema.Tables.constLast().FullName());
    }
    for (const qint32 id : moduleIds_) {
        const ModuleRow row = modules_.value(id);
        if (row.Kind == u"VIEW") {
            schema.Views.append(BuildModule<ViewInfo>(id, row));
            listed.insert(schema.Views.constLast().FullName());
        } else {
            schema.Routines.append(BuildRoutine(id, row));
            listed.insert(schema.Routines.constLast().FullName());
        }
    }

    for (const auto& [id, row] : triggers_) {
        TriggerInfo trigger = BuildObject<TriggerInfo>(id, row);
        trigger.Parent = row.Parent;
        if (row.Events)
            trigger.Events = row.Events->split(u',', Qt::KeepEmptyParts);
        trigger.IsInsteadOf = row.IsInsteadOf;
        trigger.IsDisabled = row.IsDisabled;
        trigger.Definition = row.Definition;
        listed.insert(trigger.FullName());
        schema.Triggers.append(std::move(trigger));
    }

    for (const auto& [id, row] : userTypes_)
        schema.UserTypes.append(UserTypeInfo{row.Schema, row.Name, row.IsTableType, row.BaseType, row.Nullable,
                                             row.TableObjectId ? ModuleColumns(*row.TableObjectId) : QList<ColumnInfo>(),
                                             Description(6, id, 0)});

    for (const auto& [id, row] : sequences_)
        schema.Sequences.append(SequenceInfo{row.Schema, row.Name, row.Type, row.Start, row.Increment, row.Minimum,
                                             row.Maximum, row.IsCycling, row.Cache, Description(1, id, 0)});

    for (const auto& [id, row] : synonyms_)
        schema.Synonyms.append(SynonymInfo{row.Schema, row.Name, row.Target, Description(1, id, 0)});

    // One pass over the memberships instead of two scans per principal.
    QHash<QString, QStringList> memberOf;
    QHash<QString, QStringList> members;
    for (const auto& [role, member] : roleMemberships_) {
        memberOf[member].append(role);
        members[role].append(member);
    }
    for (const auto& [id, row] : principals_)
        schema.Principals.append(PrincipalInfo{row.Name, row.Type, row.DefaultSchema, row.AuthenticationType,
                                               row.Created, memberOf.value(row.Name), members.value(row.Name),
                                               Description(4, id, 0), row.Login});

    for (const DependencyInfo& dependency : dependencies_)
        if (listed.contains(dependency.Referencing))
            schema.Dependencies.append(dependency);

    schema.Permissions = permissions_;
    return schema;
}

}
