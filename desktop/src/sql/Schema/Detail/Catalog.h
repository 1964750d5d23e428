#pragma once

#include "sql/Schema/CheckConstraintInfo.h"
#include "sql/Schema/DatabaseFile.h"
#include "sql/Schema/DatabaseSchema.h"
#include "sql/Schema/DependencyInfo.h"
#include "sql/Schema/EdgeConnection.h"
#include "sql/Schema/ExtendedProperty.h"
#include "sql/Schema/IndexColumn.h"
#include "sql/Schema/PermissionInfo.h"
#include "sql/Schema/TableSpace.h"
#include "sql/Schema/Detail/ColumnRow.h"
#include "sql/Schema/Detail/DatabaseRow.h"
#include "sql/Schema/Detail/EdgeConstraintRow.h"
#include "sql/Schema/Detail/ForeignKeyRow.h"
#include "sql/Schema/Detail/IndexRow.h"
#include "sql/Schema/Detail/ModuleRow.h"
#include "sql/Schema/Detail/ParameterRow.h"
#include "sql/Schema/Detail/PrincipalRow.h"
#include "sql/Schema/Detail/SchemaRow.h"
#include "sql/Schema/Detail/SequenceRow.h"
#include "sql/Schema/Detail/SynonymRow.h"
#include "sql/Schema/Detail/TableRow.h"
#include "sql/Schema/Detail/TriggerRow.h"
#include "sql/Schema/Detail/UserTypeRow.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace Quillfen::Sql::Schema::Detail {

// Assembles the rows of one catalog read into a DatabaseSchema: children into their
// owners by SQL Server's ids, descriptions and extended properties onto everything.
// One catalog per read, filled in result-set order, built once, then dropped.
class Catalog {
public:
    void SetDatabase(DatabaseRow row);
    void AddFile(DatabaseFile file);
    void AddSchema(SchemaRow row);
    // A later row with the same id replaces the earlier one; the id is listed again.
    void AddTable(qint32 objectId, TableRow row);
    void AddColumn(qint32 tableId, qint32 columnId, ColumnRow row);
    void AddIndex(qint32 tableId, qint32 indexId, IndexRow row);
    void AddIndexColumn(qint32 tableId, qint32 indexId, IndexColumn column);
    // The key's id comes first, the table's second.
    void AddForeignKey(qint32 keyId, qint32 tableId, ForeignKeyRow row);
    void AddForeignKeyColumn(qint32 keyId, QString column, QString referencedColumn);
    void AddCheckConstraint(qint32 tableId, CheckConstraintInfo check);
    // One call per clause; the constraint's row is kept from its first clause.
    void AddEdgeConnection(qint32 tableId, qint32 constraintId, EdgeConstraintRow row, EdgeConnection connection);
    void AddModule(qint32 objectId, ModuleRow row);
    void AddModuleColumn(qint32 objectId, qint32 columnId, ColumnRow row);
    void AddParameter(qint32 routineId, qint32 parameterId, ParameterRow row);
    void AddTrigger(qint32 objectId, TriggerRow row);
    void AddUserType(qint32 userTypeId, UserTypeRow row);
    void AddSequence(qint32 objectId, SequenceRow row);
    void AddSynonym(qint32 objectId, SynonymRow row);
    void AddPrincipal(qint32 principalId, PrincipalRow row);
    void AddRoleMembership(QString role, QString member);
    void AddPermission(PermissionInfo permission);
    void AddDependency(DependencyInfo dependency);
    // "MS_Description" becomes the description; "microsoft_database_tools_support"
    // is dropped; any other property is listed.
    void AddExtendedProperty(quint8 propertyClass, qint32 majorId, qint32 minorId, const QString& name, QString value);
    void SetSpace(qint32 tableId, TableSpace space);

    // Raises InvalidOperationError when no database row was stored.
    DatabaseSchema Build(const QString& server) const;

private:
    struct PropertyKey {
        quint8 Class = 0;
        qint32 MajorId = 0;
        qint32 MinorId = 0;
        bool operator==(const PropertyKey&) const = default;
        friend size_t qHash(const PropertyKey& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.Class, key.MajorId, key.MinorId);
        }
    };
    using IndexKey = QPair<qint32, qint32>;

    // A table, view, routine or trigger with the members that every one of them
    // takes from its row: names, description and dates.
    template <typename Info, typename Row>
    Info BuildObject(qint32 id, const Row& row) const;
    TableInfo BuildTable(qint32 id, const TableRow& row) const;
    // A view or routine with the members that both take from the module's row.
    template <typename Module>
    Module BuildModule(qint32 id, const ModuleRow& row) const;
    RoutineInfo BuildRoutine(qint32 id, const ModuleRow& row) const;
    QList<ColumnInfo> ModuleColumns(qint32 id) const;
    // What every object's column has; a table's columns add the rest.
    ColumnInfo Column(qint32 objectId, qint32 columnId, const ColumnRow& row) const;
    std::optional<QString> Description(quint8 propertyClass, qint32 majorId, qint32 minorId) const;
    QList<ExtendedProperty> Properties(quint8 propertyClass, qint32 majorId, qint32 minorId) const;

    std::optional<DatabaseRow> database_;
    QList<DatabaseFile> files_;
    QList<SchemaRow> schemas_;
    QHash<qint32, TableRow> tables_;
    QList<qint32> tableIds_;
    QHash<qint32, QList<QPair<qint32, ColumnRow>>> columnRows_;
    QHash<qint32, QList<QPair<qint32, IndexRow>>> indexes_;
    QHash<IndexKey, QList<IndexColumn>> indexColumns_;
    QHash<qint32, QList<QPair<qint32, ForeignKeyRow>>> foreignKeys_;
    QHash<qint32, QList<QPair<QString, QString>>> foreignKeyColumns_;
    QHash<qint32, QList<CheckConstraintInfo>> checks_;
    QHash<qint32, QList<QPair<qint32, EdgeConstraintRow>>> edgeConstraints_;
    QHash<qint32, QList<EdgeConnection>> edgeConnections_;
    QHash<qint32, ModuleRow> modules_;
    QList<qint32> moduleIds_;
    QHash<qint32, QList<QPair<qint32, ColumnRow>>> moduleColumnRows_;
    QHash<qint32, QList<QPair<qint32, ParameterRow>>> parameters_;
    QList<QPair<qint32, TriggerRow>> triggers_;
    QList<QPair<qint32, UserTypeRow>> userTypes_;
    QList<QPair<qint32, SequenceRow>> sequences_;
    QList<QPair<qint32, SynonymRow>> synonyms_;
    QList<QPair<qint32, PrincipalRow>> principals_;
    QList<QPair<QString, QString>> roleMemberships_;
    QList<PermissionInfo> permissions_;
    QList<DependencyInfo> dependencies_;
    QHash<PropertyKey, QString> descriptions_;
    QHash<PropertyKey, QList<ExtendedProperty>> extendedProperties_;
    QHash<qint32, TableSpace> spaces_;
};

}
