#pragma once

#include <QString>

namespace Quillfen::Core {

// Where the program keeps its own files. Computed afresh on each call and never
// created here: whoever writes below it creates the folders it needs.
class QuillfenPaths {
public:
    QuillfenPaths() = delete;

    // The per-user data folder joined with "Quillfen".
    static QString AppDataFolder();
};

}
