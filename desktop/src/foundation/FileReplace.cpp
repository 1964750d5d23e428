#include "foundation/FileReplace.h"

#include "foundation/IoError.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillfen {

namespace {

[[noreturn]] void ThrowIo(const QString& doing, const QString& path, int error)
{
    throw IoError(QStringLiteral("Could not %1 %2: %3.").arg(doing, path, QString::fromLocal8Bit(std::strerror(error))));
}

}

void ReplaceFile(const QString& path, const QByteArray& bytes, FileAccess access)
{
    const QFileInfo target(path);
    const QString temporary = target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        ThrowIo(QStringLiteral("write"), path, errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int failure = 0;
    while (left > 0 && failure == 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = written < 0 ? errno : EIO;
            break;
        }
        data += written;
        left -= written;
    }
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporaryName.constData());
        ThrowIo(QStringLiteral("write"), path, failure);
    }
}

void CreatePrivateFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString current = absolute;
    while (!QFileInfo(current).isDir()) {
        if (QFileInfo::exists(current)) {
            // Another thread or process may have made it since isDir() looked.
            if (QFileInfo(current).isDir())
                break;
            ThrowIo(QStringLiteral("create the folder"), path, ENOTDIR);
        }
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            ThrowIo(QStringLiteral("create the folder"), path, errno);
    }
}

}
