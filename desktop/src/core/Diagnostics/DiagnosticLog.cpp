#include "core/Diagnostics/DiagnosticLog.h"

#include "core/Diagnostics/ErrorDescription.h"
#include "core/Diagnostics/LogHeader.h"
#include "core/Diagnostics/LogPruner.h"
#include "core/Diagnostics/SecretScrubber.h"
#include "core/Paths/QuillfenPaths.h"
#include "foundation/ArgumentError.h"
#include "foundation/FileReplace.h"
#include "foundation/InvariantFormat.h"
#include "foundation/IoError.h"
#include "foundation/OrdinalIgnoreCase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace Quillfen::Core::Diagnostics {

namespace {

struct LogState {
    std::mutex lock;
    // The open log file; -1 while off. Guarded by the lock.
    int file = -1;
    // The quick, unlocked test of Write; set and cleared only under the lock, so a
    // stale answer costs at most one line built for nothing.
    std::atomic<bool> on{false};
    // Read without the lock by FilePath: swapped whole, never seen half written.
    std::atomic<std::shared_ptr<const QString>> path;
    std::atomic<int> crashCounter{0};
    // The time in the name of the last log file opened. Guarded by the lock.
    QDateTime lastOpened;
};

std::optional<QString> OpenLog(LogState& state, const std::optional<QString>& folder);

LogState& State()
{
    // Never destroyed: objects torn down at process end may still log.
    static LogState* const state = new LogState;
    static const bool started = [] {
        if (DiagnosticLog::IsAskedFor(qEnvironmentVariable("QUILLFEN_DIAGNOSTICS"))) {
            // Nobody asked for this start, so nobody could be told of a failure.
            try {
                OpenLog(*state, std::nullopt);
            } catch (...) {
            }
        }
        return true;
    }();
    Q_UNUSED(started);
    return *state;
}

bool WriteAll(int file, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // Each pass writes at least one byte or gives up, so this ends.
    while (left > 0) {
        const ssize_t written = ::write(file, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

QByteArray LineBytes(const QString& area, const QString& scrubbed)
{
    return (UtcLogTime(QDateTime::currentDateTimeUtc()) + QStringLiteral("Z [") + area + QStringLiteral("] ") + scrubbed
            + QStringLiteral("\r\n"))
        .toUtf8();
}

// Called with the lock held. The state reads as off before the file is closed.
void CloseLocked(LogState& state)
{
    const int file = state.file;
    state.file = -1;
    state.on.store(false, std::memory_order_release);
    state.path.store(nullptr);
    if (file >= 0)
        ::close(file);
}

void RequireValidFolder(const std::optional<QString>& folder)
{
    if (folder && (folder->isEmpty() || folder->contains(QChar(u'\0'))))
        throw ArgumentError(QStringLiteral("The folder is not a valid path."), QStringLiteral("folder"));
}

QString FolderOrDefault(const std::optional<QString>& folder)
{
    const QString chosen = folder ? *folder : QDir(QuillfenPaths::AppDataFolder()).filePath(QStringLiteral("logs"));
    return QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}

// Creates the folder when missing. Another thread or process creating the same
// folder at the same moment can make the creation report a failure although the
// folder now stands; that is no failure here.
void EnsureFolder(const QString& directory)
{
    try {
        CreatePrivateFolder(directory);
    } catch (const IoError&) {
        if (!QFileInfo(directory).isDir())
            throw;
    }
}

QString FileStamp(const QDateTime& time)
{
    // Qt's "zzz" is the milliseconds.
    return LocalStamp(time, QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

struct CreatedFile {
    int file;
    QString path;
    QDateTime stamp;
};

// Creates a log file that did not exist before. The stamp in its name comes after
// the last one this process used, and a name taken by a file already there moves
// it on by a millisecond more: two turn-ons within one millisecond still start two
// files, even when pruning has removed the first, and a closed file is never
// continued.
CreatedFile CreateLogFile(const QString& folder, const QDateTime& now, const QDateTime& lastOpened, qint64 processId)
{
    const QDateTime first = lastOpened.isValid() && now <= lastOpened ? lastOpened.addMSecs(1) : now;
    constexpr int maxAttempts = 1000;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QDateTime stamp = first.addMSecs(attempt);
        const QString name =
            QStringLiteral("%1-%2-%3.log").arg(DiagnosticLog::AppName(), FileStamp(stamp)).arg(processId);
        const QString path = folder + QLatin1Char('/') + name;
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file >= 0)
            return {file, path, stamp};
        if (errno != EEXIST)
            throw IoError(QStringLiteral("Could not create the log file %1: %2.")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw IoError(QStringLiteral("Could not find a free name for a log file in %1.").arg(folder));
}

std::optional<QString> OpenLog(LogState& state, const std::optional<QString>& folder)
{
    const std::lock_guard guard(state.lock);
    // An open log answers with its path before the folder is even looked at.
    if (state.file >= 0)
        return *state.path.load();
    RequireValidFolder(folder);
    try {
        const QString directory = FolderOrDefault(folder);
        EnsureFolder(directory);
        // Nine earlier files stay, so that with the new one there are ten.
        LogPruner::Prune(directory, DiagnosticLog::AppName() + QLatin1Char('-'), 9);
        const QDateTime opened = QDateTime::currentDateTime();
        const qint64 processId = QCoreApplication::applicationPid();
        const auto [file, path, stamp] = CreateLogFile(directory, opened, state.lastOpened, processId);
        state.lastOpened = stamp;
        state.file = file;
        state.path.store(std::make_shared<const QString>(path));
        state.on.store(true, std::memory_order_release);
        QString header;
        for (const QString& line : LogHeader::Lines(opened, processId))
            header += line + QStringLiteral("\r\n");
        if (!WriteAll(file, header.toUtf8()))
            throw IoError(QStringLiteral("Could not write to the log file %1.").arg(path));
        return path;
    } catch (const IoError&) {
        CloseLocked(state);
        return std::nullopt;
    }
}

void AppendLine(const QString& area, const QString& message)
{
    LogState& state = State();
    if (!state.on.load(std::memory_order_acquire))
        return;
    const QByteArray line = LineBytes(area, SecretScrubber::Scrub(message));
    const std::lock_guard guard(state.lock);
    if (state.file < 0)
        return;
    if (!WriteAll(state.file, line))
        CloseLocked(state);
}

}

bool DiagnosticLog::IsOn()
{
    LogState& state = State();
    const std::lock_guard guard(state.lock);
    return state.file >= 0;
}

std::optional<QString> DiagnosticLog::FilePath()
{
    const std::shared_ptr<const QString> path = State().path.load();
    if (!path)
        return std::nullopt;
    return *path;
}

std::optional<QString> DiagnosticLog::TurnOn(const std::optional<QString>& folder)
{
    return OpenLog(State(), folder);
}

void DiagnosticLog::TurnOff()
{
    LogState& state = State();
    const std::lock_guard guard(state.lock);
    if (state.file < 0)
        return;
    // Whether this last line lands or not, the log closes.
    WriteAll(state.file, LineBytes(QStringLiteral("Log"), QStringLiteral("Diagnostics turned off.")));
    CloseLocked(state);
}

void DiagnosticLog::Write(const QString& area, const QString& message)
{
    AppendLine(area, message);
}

void DiagnosticLog::Error(const QString& area, const QString& what, const std::exception& error)
{
    if (!State().on.load(std::memory_order_acquire))
        return;
    AppendLine(area, what + QStringLiteral(" failed: ") + Describe(error));
}

void DiagnosticLog::Error(const QString& area, const QString& what, std::exception_ptr error)
{
    if (!error)
        throw ArgumentError(QStringLiteral("An error to log is required."), QStringLiteral("error"));
    if (!State().on.load(std::memory_order_acquire))
        return;
    AppendLine(area, what + QStringLiteral(" failed: ") + Describe(error));
}

std::optional<QString> DiagnosticLog::SaveCrash(const QString& text, const std::optional<QString>& folder)
{
    const QString scrubbed = SecretScrubber::Scrub(text);
    // The report reaches the open log even when its own file cannot be placed.
    AppendLine(QStringLiteral("Crash"), scrubbed);
    RequireValidFolder(folder);
    try {
        const QString directory = FolderOrDefault(folder);
        EnsureFolder(directory);
        const QString prefix = QStringLiteral("crash-") + AppName() + QLatin1Char('-');
        LogPruner::Prune(directory, prefix, 9);
        const int number = State().crashCounter.fetch_add(1) + 1;
        const QString path = directory + QLatin1Char('/')
            + QStringLiteral("%1%2-%3-%4.log")
                  .arg(prefix, FileStamp(QDateTime::currentDateTime()))
                  .arg(QCoreApplication::applicationPid())
                  .arg(number);
        ReplaceFile(path, scrubbed.toUtf8(), FileAccess::OwnerOnly);
        return path;
    } catch (const IoError&) {
        return std::nullopt;
    }
}

QString DiagnosticLog::Describe(const std::exception& error)
{
    return SecretScrubber::Scrub(ErrorDescription::Of(error));
}

QString DiagnosticLog::Describe(std::exception_ptr error)
{
    if (!error)
        throw ArgumentError(QStringLiteral("An error to describe is required."), QStringLiteral("error"));
    return SecretScrubber::Scrub(ErrorDescription::Of(error));
}

bool DiagnosticLog::IsAskedFor(const std::optional<QString>& value)
{
    if (!value)
        return false;
    const QString trimmed = value->trimmed();
    for (const auto word : {u"1", u"true", u"yes", u"on"}) {
        if (EqualsOrdinalIgnoreCase(trimmed, QStringView(word)))
            return true;
    }
    return false;
}

QString DiagnosticLog::AppName()
{
    QString name = LogHeader::ProgramName();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar unit = name.at(i);
        // A surrogate pair is one character: a letter outside the basic plane stays.
        if (unit.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(unit, name.at(i + 1));
            if (!QChar::isLetter(code) && QChar::category(code) != QChar::Number_DecimalDigit) {
                name[i] = QLatin1Char('_');
                name.remove(i + 1, 1);
            } else {
                ++i;
            }
            continue;
        }
        if (!unit.isLetter() && unit.category() != QChar::Number_DecimalDigit && unit != QLatin1Char('.'))
            name[i] = QLatin1Char('_');
    }
    return name;
}

}
