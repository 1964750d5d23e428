#include "core/Paths/QuillfenPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace Quillfen::Core {

QString QuillfenPaths::AppDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Quillfen"));
}

}
