#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Quillfen::Sql::Schema {

// One reference from an object's code to another object or a type.
struct DependencyInfo {
    // Schema "." name of the referencing object.
    QString Referencing;
    std::optional<QString> ReferencedServer;
    std::optional<QString> ReferencedDatabase;
    std::optional<QString> ReferencedSchema;
    QString ReferencedName;
    // "TYPE" for a user-defined type; nothing when unresolved.
    std::optional<QString> ReferencedType;

    // The parts that are set, joined with "."; an empty part still takes its place.
    QString ReferencedFullName() const
    {
        QStringList parts;
        for (const std::optional<QString>* part : {&ReferencedServer, &ReferencedDatabase, &ReferencedSchema})
            if (part->has_value())
                parts.append(**part);
        parts.append(ReferencedName);
        return parts.join(u'.');
    }
    bool IsExternal() const { return ReferencedServer.has_value() || ReferencedDatabase.has_value(); }

    bool operator==(const DependencyInfo&) const = default;
};

}
