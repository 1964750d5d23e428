#pragma once

#include <QString>

namespace Quillfen::Core::Diagnostics {

// Keeps a folder of logs or crash reports from growing without end. Used only by
// DiagnosticLog.
class LogPruner {
public:
    LogPruner() = delete;

    // Deletes every file directly in the folder whose name is the prefix, anything,
    // and ".log", except the `keep` newest (by last-write time; of equal times the
    // greater name counts as newer). A file that cannot be deleted stays and the
    // next is tried; a folder that cannot be listed raises IoError.
    static void Prune(const QString& folder, const QString& prefix, int keep);
};

}
