#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillfen::Core::Updates {

// The update manifest as read: one JSON object whose members "version", "date",
// "downloads" and "notes" are each a string, null or absent. Keys match exactly;
// other members are ignored.
struct UpdateAnswer {
    std::optional<QString> Version;
    std::optional<QString> Date;
    std::optional<QString> Downloads;
    std::optional<QString> Notes;

    bool operator==(const UpdateAnswer&) const = default;

    // Nothing when the text is no valid JSON, is the literal null, is not an
    // object, or gives one of the four members a value that is neither a string
    // nor null.
    static std::optional<UpdateAnswer> Read(const QByteArray& json);
};

}
