#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace Quillfen::Core::Updates {

// What one update check found, ready for a window to word. A failed check has
// Ok false, no Latest, Date or Downloads, IsNewer false, and the sentence for the
// user in Problem.
struct UpdateCheckResult {
    bool Ok = false;
    QString Running;
    std::optional<QString> Latest;
    std::optional<QDate> Date;
    std::optional<QString> Downloads;
    bool IsNewer = false;
    std::optional<QString> Problem;

    bool operator==(const UpdateCheckResult&) const = default;
};

}
