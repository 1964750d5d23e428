#pragma once

#include <QByteArray>
#include <QString>

namespace Quillfen {

// Who may read a file the program writes.
enum class FileAccess {
    // Mode 0600: anything about the user (settings, logs, sign-in, projects).
    OwnerOnly,
    // The usual mode for a new file (0666 less the umask).
    Default,
};

// Replaces a file's bytes as one step: the bytes go to a temporary file beside the
// target, are flushed to disk, and the temporary file is renamed over the target.
// A failure at any point leaves the old file as it was and raises IoError.
void ReplaceFile(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::OwnerOnly);

// Creates the folder and any missing parents; folders this call creates get mode
// 0700. Raises IoError when it cannot.
void CreatePrivateFolder(const QString& path);

}
