#include "search/TrawlProject.h"
#include "search/TrawlProjectException.h"

#include "foundation/IoError.h"

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillfen;
using namespace Quillfen::Trawl;
using Quillfen::Sql::SqlSignIn;
using Quillfen::Sql::SqlTarget;

namespace {

const QString Path = QStringLiteral("/work/x.trawl.json");

SqlTarget Windows(QString server, QString database)
{
    return SqlTarget(std::move(server), std::move(database), SqlSignIn::Windows, false);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}

TEST(TrawlProject, refuses_a_bad_file_with_its_place_and_problem)
{
    const QString sixty = QString(60, QLatin1Char('w'));
    struct Case {
        QString text;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("\n \n\t\n"),
         Path + QStringLiteral(" line 1, column 1: the file is empty. A project file is JSON that starts with {.")},
        {QStringLiteral("hello world\nsecond line"),
         Path + QStringLiteral(" line 1, column 1: a project file is JSON that starts with {, but this one starts "
                               "with \"hello world\".")},
        {sixty,
         Path + QStringLiteral(" line 1, column 1: a project file is JSON that starts with {, but this one starts "
                               "with \"") + sixty.left(40) + QStringLiteral("\".")},
        {QStringLiteral("[1, 2]"),
         Path + QStringLiteral(" line 1, column 1: a project file is JSON that starts with {, but this one starts "
                               "with \"[1, 2]\".")},
        {QStringLiteral("{\n  \"databases\": [\n    {\"server\": , \"database\": \"d\"}\n  ]\n}"),
         Path + QStringLiteral(" line 3, column 16: not valid project JSON at $.databases[0].server.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}],\n \"names\": \"false\"}"),
         Path + QStringLiteral(" line 2, column 11: not valid project JSON at $.names.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}], \"maxMatches\": 2.5}"),
         Path + QStringLiteral(" line 1, column 65: not valid project JSON at $.maxMatches.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}], \"MaxMatches\": \"5\"}"),
         Path + QStringLiteral(" line 1, column 65: not valid project JSON at $.MaxMatches.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}], \"maxMatches\": 99999999999}"),
         Path + QStringLiteral(" line 1, column 65: not valid project JSON at $.maxMatches.")},
        {QStringLiteral("null"),
         Path + QStringLiteral(": give the \"databases\" to search, each with its \"server\" and \"database\".")},
        {QStringLiteral("{}"),
         Path + QStringLiteral(": give the \"databases\" to search, each with its \"server\" and \"database\".")},
        {QStringLiteral("{\"databases\": []}"),
         Path + QStringLiteral(": give the \"databases\" to search, each with its \"server\" and \"database\".")},
        {QStringLiteral("{\"databases\": [null]}"),
         Path + QStringLiteral(": give the \"databases\" to search, each with its \"server\" and \"database\".")},
        {QStringLiteral("{\"databases\": [{\"server\": \" \", \"database\": \"d\"}]}"),
         Path + QStringLiteral(": each database needs a \"server\" and a \"database\".")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\"}]}"),
         Path + QStringLiteral(": each database needs a \"server\" and a \"database\".")},
        {QStringLiteral("{\"databases\": [{\"server\": \"sql01\", \"database\": \"Sales\"},"
                        "{\"server\": \" SQL01 \", \"database\": \" sales \", \"signIn\": \"windows\"}]}"),
         Path + QStringLiteral(": sales on SQL01 is in the list twice.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \" Sales \", \"signIn\": \"\"}]}"),
         Path + QStringLiteral(": signIn for Sales must be entra, windows or sql.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"Sales\", \"signIn\": \"kerberos\"}]}"),
         Path + QStringLiteral(": signIn for Sales must be entra, windows or sql.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"Sales\", \"signIn\": \"sql\", \"user\": \" \"}]}"),
         Path + QStringLiteral(": Sales signs in with sql, so it needs a \"user\". The password is never kept in a "
                               "project file.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}], \"kinds\": [\"table\", \" procs \"]}"),
         Path + QStringLiteral(": procs in kinds is not a kind of object. Use table, view, procedure, function, "
                               "trigger, synonym, sequence or type.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}], \"names\": false, \"columns\": false, "
                        "\"code\": false}"),
         Path + QStringLiteral(": names, columns and code are all false, so there is nowhere to search. Leave one out, "
                               "or set it to true.")},
        {QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\"}], \"maxMatches\": 0}"),
         Path + QStringLiteral(": maxMatches must be 1 or more.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            TrawlProject::Parse(c.text, Path);
            ADD_FAILURE() << "no error";
        } catch (const TrawlProjectException& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(TrawlProject, reads_leniently)
{
    struct Case {
        const char* what;
        QString text;
        QList<SqlTarget> databases;
        SearchOptions options;
    };
    SearchOptions defaults;
    SearchOptions someKinds;
    someKinds.Kinds = {SearchKind::Table, SearchKind::View};
    SearchOptions codeOnly;
    codeOnly.Names = false;
    codeOnly.Columns = false;
    SearchOptions everything;
    everything.Text = QStringLiteral(" Cust* ");
    everything.MatchCase = true;
    everything.WholeWord = true;
    everything.Wildcards = true;
    everything.MaxMatches = 3;
    const QList<SqlTarget> one = {Windows(QStringLiteral("s"), QStringLiteral("d"))};
    const Case cases[] = {
        {"null entries skipped, values trimmed",
         QStringLiteral("{\"databases\": [null, {\"server\": \" sql01 \", \"database\": \" Sales \", \"signIn\": \" SQL \", "
                        "\"user\": \" sa \", \"trustServerCertificate\": true}]}"),
         {SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true, QStringLiteral("sa"))},
         defaults},
        {"entra by default, windows drops the user",
         QStringLiteral("{\"databases\": [{\"server\": \"a\", \"database\": \"b\"}, {\"server\": \"a\", \"database\": \"c\", "
                        "\"signIn\": \"Windows\", \"user\": \"sa\", \"trustServerCertificate\": null}]}"),
         {SqlTarget(QStringLiteral("a"), QStringLiteral("b"), SqlSignIn::Entra, false),
          SqlTarget(QStringLiteral("a"), QStringLiteral("c"), SqlSignIn::Windows, false)},
         defaults},
        {"kinds by any word",
         QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\", \"signIn\": \"windows\"}], "
                        "\"kinds\": [\"Tables\", \" view \", null]}"),
         one, someKinds},
        {"a blank kind is every kind",
         QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\", \"signIn\": \"windows\"}], "
                        "\"kinds\": [\" \"], \"maxMatches\": 2000}"),
         one, defaults},
        {"code alone",
         QStringLiteral("{\"databases\": [{\"server\": \"s\", \"database\": \"d\", \"signIn\": \"windows\"}], "
                        "\"names\": false, \"columns\": false}"),
         one, codeOnly},
        {"keys in any case, comments, trailing commas",
         QStringLiteral("// saved search\n{\n  \"DATABASES\": [{\"Server\": \"s\", \"DataBase\": \"d\", \"SIGNIN\": "
                        "\"windows\",},],\n  /* what */ \"Text\": \" Cust* \", \"matchcase\": true, \"WholeWord\": true,\n"
                        "  \"wildCards\": true, \"MAXMATCHES\": 3, \"unknown\": {\"x\": [1]},\n}\n"),
         one, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrawlProject project = TrawlProject::Parse(c.text, Path);
        EXPECT_EQ(project.Path, Path);
        EXPECT_EQ(project.Databases, c.databases);
        EXPECT_EQ(project.Search, c.options);
    }
}

TEST(TrawlProject, writes_exact_bytes)
{
    SearchOptions options;
    options.Text = QStringLiteral("Cust* \"x\"\\");
    options.Kinds = {SearchKind::Procedure, SearchKind::Table};
    options.Names = false;
    options.Wildcards = true;
    options.MaxMatches = 500;
    const QList<SqlTarget> targets = {
        SqlTarget(QStringLiteral(" s\u00e9rver "), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true, QStringLiteral("sa")),
        SqlTarget(QStringLiteral("sql02"), QStringLiteral("Hr"), SqlSignIn::Entra, false),
    };
    const QByteArray expected = "{\r\n"
                                "  \"databases\": [\r\n"
                                "    {\r\n"
                                "      \"server\": \" s\xC3\xA9rver \",\r\n"
                                "      \"database\": \"Sales\",\r\n"
                                "      \"signIn\": \"sql\",\r\n"
                                "      \"user\": \"sa\",\r\n"
                                "      \"trustServerCertificate\": true\r\n"
                                "    },\r\n"
                                "    {\r\n"
                                "      \"server\": \"sql02\",\r\n"
                                "      \"database\": \"Hr\",\r\n"
                                "      \"signIn\": \"entra\"\r\n"
                                "    }\r\n"
                                "  ],\r\n"
                                "  \"text\": \"Cust* \\\"x\\\"\\\\\",\r\n"
                                "  \"kinds\": [\r\n"
                                "    \"table\",\r\n"
                                "    \"procedure\"\r\n"
                                "  ],\r\n"
                                "  \"names\": false,\r\n"
                                "  \"wildcards\": true,\r\n"
                                "  \"maxMatches\": 500\r\n"
                                "}\r\n";
    EXPECT_EQ(TrawlProject::ToJson(targets, options).toUtf8(), expected);

    SearchOptions plain;
    EXPECT_EQ(TrawlProject::ToJson({Windows(QStringLiteral("a"), QStringLiteral("b"))}, plain).toUtf8(),
              QByteArray("{\r\n  \"databases\": [\r\n    {\r\n      \"server\": \"a\",\r\n      \"database\": \"b\",\r\n"
                         "      \"signIn\": \"windows\"\r\n    }\r\n  ]\r\n}\r\n"));

    SearchOptions noKinds;
    noKinds.Kinds = {};
    noKinds.Text = QStringLiteral("x");
    const QString text = TrawlProject::ToJson({Windows(QStringLiteral("a"), QStringLiteral("b"))}, noKinds);
    EXPECT_TRUE(text.contains(QStringLiteral("\"kinds\": []\r\n}")));
    EXPECT_EQ(TrawlProject::Parse(text, Path).Search.Kinds, SearchOptions::AllKinds());
}

TEST(TrawlProject, saves_and_loads_the_same_project)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SearchOptions options;
    options.Text = QStringLiteral("\u00e9t\u00e9 ");
    options.Kinds = {SearchKind::Trigger};
    options.Code = false;
    options.MatchCase = true;
    options.MaxMatches = 1;
    const QList<SqlTarget> targets = {
        SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true, QStringLiteral("sa")),
        Windows(QStringLiteral("sql02"), QStringLiteral("Hr")),
    };
    const QString saved = TrawlProject::Save(folder.filePath(QStringLiteral("a/../x.trawl.json")), targets, options, {});
    EXPECT_EQ(saved, QDir::cleanPath(folder.filePath(QStringLiteral("x.trawl.json"))));
    const QByteArray bytes = ReadAll(saved);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("}\r\n"));

    const TrawlProject loaded = TrawlProject::LoadAsync(saved, {}).result();
    EXPECT_EQ(loaded, (TrawlProject{saved, targets, options}));

    // A byte-order mark written by another editor is skipped.
    Write(saved, "\xEF\xBB\xBF" + bytes);
    EXPECT_EQ(TrawlProject::Load(saved, {}), loaded);
}

TEST(TrawlProject, says_which_file_is_missing)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("none.trawl.json"));
    for (const QString& path : {missing, folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            TrawlProject::Load(path, {});
            ADD_FAILURE() << "no error";
        } catch (const IoError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Project file not found: ") + QDir::cleanPath(path));
        }
    }
}

TEST(TrawlProject, a_refused_or_failed_save_leaves_files_as_they_were)
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("old.trawl.json"));
    Write(existing, "old bytes");
    const QString asFolder = folder.filePath(QStringLiteral("folder.trawl.json"));
    ASSERT_TRUE(QDir().mkdir(asFolder));
    Write(asFolder + QStringLiteral("/inside"), "kept");

    const QList<SqlTarget> good = {Windows(QStringLiteral("a"), QStringLiteral("b"))};
    const QList<SqlTarget> twice = {Windows(QStringLiteral("a"), QStringLiteral("b")),
                                    Windows(QStringLiteral("A "), QStringLiteral(" B"))};
    const QList<SqlTarget> noUser = {SqlTarget(QStringLiteral("a"), QStringLiteral("b"), SqlSignIn::SqlLogin, false)};

    struct Refused {
        QList<SqlTarget> targets;
        QString problem;
    };
    const Refused refused[] = {
        {{}, QStringLiteral("give the \"databases\" to search, each with its \"server\" and \"database\".")},
        {twice, QStringLiteral("B on A is in the list twice.")},
        {noUser, QStringLiteral("b signs in with sql, so it needs a \"user\". The password is never kept in a project "
                                "file.")},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.problem.toStdString());
        try {
            TrawlProject::Save(existing, c.targets, {}, {});
            ADD_FAILURE() << "no error";
        } catch (const TrawlProjectException& error) {
            EXPECT_EQ(error.Problem(), c.problem);
        }
        EXPECT_EQ(ReadAll(existing), QByteArray("old bytes"));
    }

    for (const QString& path : {asFolder, existing + QStringLiteral("/under.trawl.json")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(TrawlProject::Save(path, good, {}, {}), IoError);
    }
    EXPECT_EQ(ReadAll(existing), QByteArray("old bytes"));
    EXPECT_EQ(ReadAll(asFolder + QStringLiteral("/inside")), QByteArray("kept"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.trawl.json")});
}

TEST(TrawlProject, names_files_and_tells_targets_apart)
{
    struct Case {
        QString path;
        QString named;
    };
    const Case cases[] = {
        {QStringLiteral("/p/search"), QStringLiteral("/p/search.trawl.json")},
        {QStringLiteral("/p/search.JSON"), QStringLiteral("/p/search.trawl.json")},
        {QStringLiteral("/p/search.Trawl.Json"), QStringLiteral("/p/search.Trawl.Json")},
        {QStringLiteral("/p/search.txt"), QStringLiteral("/p/search.txt.trawl.json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(TrawlProject::WithSuffix(c.path), c.named);
    }
    EXPECT_TRUE(TrawlProject::Same(Windows(QStringLiteral(" SQL01"), QStringLiteral("sales ")),
                                   SqlTarget(QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::SqlLogin, true,
                                             QStringLiteral("x"))));
    EXPECT_FALSE(TrawlProject::Same(Windows(QStringLiteral("sql01"), QStringLiteral("Sales")),
                                    Windows(QStringLiteral("sql02"), QStringLiteral("Sales"))));
}
