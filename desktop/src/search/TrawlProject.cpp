#include "search/TrawlProject.h"

#include "foundation/FileReplace.h"
#include "foundation/IoError.h"
#include "foundation/IoPool.h"
#include "foundation/JsonWriter.h"
#include "foundation/OperationCanceled.h"
#include "foundation/OrdinalIgnoreCase.h"
#include "search/SearchReport.h"
#include "search/TrawlProjectException.h"
#include "search/TrawlProjectFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Quillfen::Trawl {

using Sql::SqlSignIn;
using Sql::SqlTarget;

namespace {

QString FullPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool Blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

}

TrawlProject TrawlProject::Load(const QString& path, std::stop_token stop)
{
    const QString full = FullPath(path);
    if (!QFileInfo(full).isFile())
        throw IoError(QStringLiteral("Project file not found: ") + full);
    ThrowIfStopped(stop);
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Could not read %1: %2.").arg(full, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("Could not read %1: %2.").arg(full, file.errorString()));
    ThrowIfStopped(stop);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return Parse(QString::fromUtf8(bytes), full);
}

QFuture<TrawlProject> TrawlProject::LoadAsync(const QString& path, std::stop_token stop)
{
    return Core::RunOnPool([path, stop] { return Load(path, stop); });
}

TrawlProject TrawlProject::Parse(const QString& text, const QString& path)
{
    if (text.trimmed().isEmpty())
        throw TrawlProjectException(path, QStringLiteral("the file is empty. A project file is JSON that starts with {."), 1,
                                    1);
    const std::optional<TrawlProjectFile> file = TrawlProjectFileReader::Read(text, path);

    bool anyDatabase = false;
    if (file && file->Databases) {
        for (const auto& entry : *file->Databases)
            anyDatabase = anyDatabase || entry.has_value();
    }
    if (!anyDatabase)
        throw TrawlProjectException(
            path, QStringLiteral("give the \"databases\" to search, each with its \"server\" and \"database\"."));

    QList<SqlTarget> targets;
    for (const auto& entry : *file->Databases) {
        if (!entry)
            continue;
        SqlTarget target = ReadTarget(*entry, path);
        for (const SqlTarget& earlier : targets) {
            if (Same(earlier, target))
                throw TrawlProjectException(path, target.Database().trimmed() + QStringLiteral(" on ")
                                                      + target.Server().trimmed()
                                                      + QStringLiteral(" is in the list twice."));
        }
        targets.append(std::move(target));
    }

    const QSet<SearchKind> kinds = ReadKinds(file->Kinds, path);
    if (file->Names == false && file->Columns == false && file->Code == false)
        throw TrawlProjectException(path, QStringLiteral("names, columns and code are all false, so there is nowhere to "
                                                         "search. Leave one out, or set it to true."));
    if (file->MaxMatches && *file->MaxMatches <= 0)
        throw TrawlProjectException(path, QStringLiteral("maxMatches must be 1 or more."));

    SearchOptions options;
    options.Text = file->Text.value_or(QString());
    options.Kinds = kinds;
    options.Names = file->Names.value_or(true);
    options.Columns = file->Columns.value_or(true);
    options.Code = file->Code.value_or(true);
    options.MatchCase = file->MatchCase.value_or(false);
    options.WholeWord = file->WholeWord.value_or(false);
    options.Wildcards = file->Wildcards.value_or(false);
    options.MaxMatches = file->MaxMatches.value_or(2000);
    return TrawlProject{path, targets, options};
}

QString TrawlProject::Save(const QString& path, const QList<SqlTarget>& targets, const SearchOptions& options,
                           std::stop_token stop)
{
    const QString full = FullPath(path);
    const QString text = ToJson(targets, options);
    Parse(text, full);
    ThrowIfStopped(stop);
    // Replaced as one step rather than written in place, so that a save that fails
    // half way never leaves a damaged project behind.
    ReplaceFile(full, text.toUtf8(), FileAccess::OwnerOnly);
    return full;
}

QFuture<QString> TrawlProject::SaveAsync(const QString& path, const QList<SqlTarget>& targets,
                                         const SearchOptions& options, std::stop_token stop)
{
    return Core::RunOnPool([path, targets, options, stop] { return Save(path, targets, options, stop); });
}

QString TrawlProject::ToJson(const QList<SqlTarget>& targets, const SearchOptions& options)
{
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    nlohmann::ordered_json databases = nlohmann::ordered_json::array();
    for (const SqlTarget& target : targets)
        databases.push_back(ToFile(target));
    root["databases"] = std::move(databases);
    if (!options.Text.isEmpty())
        root["text"] = options.Text.toStdString();
    bool allKinds = true;
    for (SearchKind kind : AllSearchKinds)
        allKinds = allKinds && options.Kinds.contains(kind);
    if (!allKinds) {
        nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
        for (SearchKind kind : AllSearchKinds) {
            if (options.Kinds.contains(kind))
                kinds.push_back(SearchReport::Kind(kind).toStdString());
        }
        root["kinds"] = std::move(kinds);
    }
    if (!options.Names)
        root["names"] = false;
    if (!options.Columns)
        root["columns"] = false;
    if (!options.Code)
        root["code"] = false;
    if (options.MatchCase)
        root["matchCase"] = true;
    if (options.WholeWord)
        root["wholeWord"] = true;
    if (options.Wildcards)
        root["wildcards"] = true;
    if (options.MaxMatches != 2000)
        root["maxMatches"] = options.MaxMatches;

    JsonWriteOptions writing;
    writing.Indent = "  ";
    writing.NewLine = "\r\n";
    writing.Escaping = JsonEscaping::Minimal;
    return QString::fromUtf8(JsonWriter::Write(root, writing) + "\r\n");
}

QString TrawlProject::WithSuffix(const QString& path)
{
    static const QString suffix = QStringLiteral(".trawl.json");
    static const QString json = QStringLiteral(".json");
    auto endsWith = [&](const QString& end) {
        return path.size() >= end.size() && EqualsOrdinalIgnoreCase(QStringView(path).last(end.size()), end);
    };
    if (endsWith(suffix))
        return path;
    if (endsWith(json))
        return path.left(path.size() - json.size()) + suffix;
    return path + suffix;
}

bool TrawlProject::Same(const SqlTarget& left, const SqlTarget& right)
{
    return EqualsOrdinalIgnoreCase(left.Server().trimmed(), right.Server().trimmed())
        && EqualsOrdinalIgnoreCase(left.Database().trimmed(), right.Database().trimmed());
}

SqlTarget TrawlProject::ReadTarget(const TrawlProjectDatabase& database, const QString& path)
{
    if (Blank(database.Server) || Blank(database.Database))
        throw TrawlProjectException(path, QStringLiteral("each database needs a \"server\" and a \"database\"."));
    const QString server = database.Server->trimmed();
    const QString name = database.Database->trimmed();
    const QString signIn = database.SignIn.value_or(QStringLiteral("entra")).trimmed().toLower();
    SqlSignIn kind;
    if (signIn == QLatin1String("entra"))
        kind = SqlSignIn::Entra;
    else if (signIn == QLatin1String("windows"))
        kind = SqlSignIn::Windows;
    else if (signIn == QLatin1String("sql"))
        kind = SqlSignIn::SqlLogin;
    else
        throw TrawlProjectException(path, QStringLiteral("signIn for ") + name
                                              + QStringLiteral(" must be entra, windows or sql."));
    std::optional<QString> user;
    if (kind == SqlSignIn::SqlLogin) {
        if (Blank(database.User))
            throw TrawlProjectException(path, name + QStringLiteral(" signs in with sql, so it needs a \"user\". "
                                                                    "The password is never kept in a project file."));
        user = database.User->trimmed();
    }
    return SqlTarget(server, name, kind, database.TrustServerCertificate.value_or(false), user);
}

QSet<SearchKind> TrawlProject::ReadKinds(const std::optional<QList<std::optional<QString>>>& kinds, const QString& path)
{
    QSet<SearchKind> set;
    for (const std::optional<QString>& word : kinds.value_or(QList<std::optional<QString>>())) {
        if (Blank(word))
            continue;
        const std::optional<SearchKind> kind = SearchReport::ParseKind(*word);
        if (!kind)
            throw TrawlProjectException(path, word->trimmed()
                                                  + QStringLiteral(" in kinds is not a kind of object. Use table, view, "
                                                                   "procedure, function, trigger, synonym, sequence or "
                                                                   "type."));
        set.insert(*kind);
    }
    return set.isEmpty() ? SearchOptions::AllKinds() : set;
}

nlohmann::ordered_json TrawlProject::ToFile(const SqlTarget& target)
{
    nlohmann::ordered_json database = nlohmann::ordered_json::object();
    database["server"] = target.Server().toStdString();
    database["database"] = target.Database().toStdString();
    switch (target.SignIn()) {
    case SqlSignIn::Windows:
        database["signIn"] = "windows";
        break;
    case SqlSignIn::SqlLogin:
        database["signIn"] = "sql";
        if (target.UserName())
            database["user"] = target.UserName()->toStdString();
        break;
    default:
        database["signIn"] = "entra";
        break;
    }
    if (target.TrustServerCertificate())
        database["trustServerCertificate"] = true;
    return database;
}

}
