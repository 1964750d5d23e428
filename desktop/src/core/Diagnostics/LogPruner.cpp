#include "core/Diagnostics/LogPruner.h"

#include "foundation/IoError.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Quillfen::Core::Diagnostics {

namespace {

struct Candidate {
    std::filesystem::path path;
    QString name;
    std::filesystem::file_time_type written;
};

bool NewerFirst(const Candidate& left, const Candidate& right)
{
    if (left.written != right.written)
        return left.written > right.written;
    return QString::compare(left.name, right.name, Qt::CaseSensitive) > 0;
}

}

void LogPruner::Prune(const QString& folder, const QString& prefix, int keep)
{
    namespace fs = std::filesystem;
    const QString suffix = QStringLiteral(".log");
    std::vector<Candidate> candidates;
    std::error_code failure;
    fs::directory_iterator entries(fs::path(QFile::encodeName(folder).toStdString()), failure);
    // A bounded walk: a folder never holds more entries than this in practice, and
    // a runaway listing must not keep the log lock forever.
    constexpr int maxEntries = 100'000;
    int seen = 0;
    for (; !failure && entries != fs::directory_iterator() && seen < maxEntries; entries.increment(failure), ++seen) {
        const fs::directory_entry& entry = *entries;
        std::error_code ignored;
        if (entry.is_directory(ignored))
            continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.path().filename().string()));
        if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() < prefix.size() + suffix.size())
            continue;
        const auto written = entry.last_write_time(ignored);
        candidates.push_back({entry.path(), name, ignored ? fs::file_time_type::min() : written});
    }
    if (failure)
        throw IoError(QStringLiteral("Could not list the folder %1: %2.")
                          .arg(folder, QString::fromLocal8Bit(failure.message().c_str())));

    std::sort(candidates.begin(), candidates.end(), NewerFirst);
    const std::size_t kept = static_cast<std::size_t>(std::max(keep, 0));
    for (std::size_t i = kept; i < candidates.size(); ++i) {
        std::error_code ignored;
        fs::remove(candidates[i].path, ignored);
    }
}

}
