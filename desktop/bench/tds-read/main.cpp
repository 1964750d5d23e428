// bench-tds-read [--objects N] [--code-bytes B]
//
// The TDS test server streams the search's catalog reply for a synthetic
// database (by default 200,000 procedures with 2,500 bytes of code each, about
// 500 MB of nvarchar(max)) over TLS on loopback. Our client reads it, then
// FreeTDS db-lib reads the same reply; both times and their ratio are printed.

#include "platform/tds/Connection.h"
#include "support/tds/CatalogAnswers.h"
#include "support/tds/TdsTestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sybdb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Quillfen;
using Clock = std::chrono::steady_clock;

namespace {

struct Totals {
    std::int64_t Rows = 0;
    std::int64_t CodeUnits = 0;
};

Totals ReadWithOurClient(std::uint16_t port, const QString& caFile, const QString& password)
{
    Tds::ConnectionSettings settings;
    settings.Server = QStringLiteral("127.0.0.1,%1").arg(port);
    settings.Database = QStringLiteral("Bench");
    settings.UserName = QStringLiteral("bench");
    settings.Password = Tds::SecretText(password);
    settings.PacketSize = 32767;
    Tds::TestHooks hooks;
    hooks.ExtraCaFile = caFile;
    std::stop_source stop;
    auto connection = Tds::Connection::Open(settings, stop.get_token(), hooks);
    auto reader = connection->ExecuteBatch(Testing::Tds::SearchCatalogBatch(), std::chrono::seconds(0), stop.get_token());
    Totals totals;
    while (reader->Read()) {
        ++totals.Rows;
        if (!reader->IsNull(4)) totals.CodeUnits += reader->GetString(4).size();
    }
    while (reader->NextResult())
        while (reader->Read()) ++totals.Rows;
    reader->Close();
    connection->Close();
    return totals;
}

int OnError(DBPROCESS*, int, int, int, char* text, char*)
{
    std::fprintf(stderr, "db-lib: %s\n", text ? text : "");
    return INT_CANCEL;
}

int OnMessage(DBPROCESS*, DBINT, int, int, char*, char*, char*, int)
{
    return 0;
}

Totals ReadWithDbLib(std::uint16_t port, const QString& caFile, const QString& password, const QString& folder)
{
    // db-lib takes its TLS settings from a freetds.conf.
    const QString conf = folder + QStringLiteral("/freetds.conf");
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write freetds.conf");
    file.write(QStringLiteral("[global]\n\ttext size = 2147483647\n[bench]\n\thost = 127.0.0.1\n\tport = %1\n"
                              "\ttds version = 7.4\n\tencryption = require\n\tca file = %2\n")
                   .arg(port).arg(caFile).toUtf8());
    file.close();
    ::setenv("FREETDSCONF", conf.toLocal8Bit().constData(), 1);

    dbinit();
    dberrhandle(OnError);
    dbmsghandle(OnMessage);
    LOGINREC* login = dblogin();
    DBSETLUSER(login, "bench");
    DBSETLPWD(login, password.toUtf8().constData());
    DBSETLDBNAME(login, "Bench");
    DBSETLCHARSET(login, "UTF-8");
    DBSETLPACKET(login, 32767);
    DBPROCESS* process = dbopen(login, "bench");
    dbloginfree(login);
    if (!process) throw std::runtime_error("db-lib could not connect");
    const QByteArray sql = Testing::Tds::SearchCatalogBatch().toUtf8();
    dbcmd(process, sql.constData());
    if (dbsqlexec(process) == FAIL) throw std::runtime_error("db-lib could not run the batch");
    Totals totals;
    for (int set = 0; set < 3 && dbresults(process) == SUCCEED; ++set) {
        for (RETCODE row; (row = dbnextrow(process)) != NO_MORE_ROWS;) {
            if (row == FAIL) throw std::runtime_error("db-lib failed reading rows");
            ++totals.Rows;
            // UTF-8 bytes here, counted as the client delivers them.
            if (set == 0) totals.CodeUnits += dbdatlen(process, 5);
        }
    }
    dbclose(process);
    dbexit();
    return totals;
}

}

int main(int argc, char** argv)
{
    std::int64_t objects = 200'000;
    std::int64_t codeBytes = 2'500;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--objects") == 0) objects = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--code-bytes") == 0) codeBytes = std::atoll(argv[i + 1]);
    }
    try {
        const QString password = QStringLiteral("Bench-%1").arg(QDateTime::currentMSecsSinceEpoch());
        Testing::Tds::ServerOptions options;
        options.Logins.append({QStringLiteral("bench"), password});
        Testing::Tds::TdsTestServer server(options);
        Testing::Tds::FixtureCatalog catalog;
        Testing::Tds::FixtureDatabase db;
        db.Name = QStringLiteral("Bench");
        Testing::Tds::FixtureSynthetic block;
        block.Prefix = QStringLiteral("Proc");
        block.Count = objects;
        block.CodeBytes = codeBytes;
        db.Synthetic.append(block);
        catalog.Databases.append(db);
        server.SetCatalog(catalog);
        server.Start();
        QTemporaryDir folder;

        std::printf("catalog: %lld objects, %lld bytes of code each (%.0f MB)\n", (long long)objects,
                    (long long)codeBytes, double(objects) * double(codeBytes) / 1e6);
        auto started = Clock::now();
        Totals ours = ReadWithOurClient(server.Port(), server.CaFile(), password);
        const double oursSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("our client: %.2f s (%lld rows, %lld UTF-16 code units of code)\n", oursSeconds,
                    (long long)ours.Rows, (long long)ours.CodeUnits);

        started = Clock::now();
        Totals theirs = ReadWithDbLib(server.Port(), server.CaFile(), password, folder.path());
        const double theirSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        std::printf("FreeTDS db-lib: %.2f s (%lld rows, %lld bytes of code as UTF-8)\n", theirSeconds,
                    (long long)theirs.Rows, (long long)theirs.CodeUnits);
        std::printf("ratio (ours / db-lib): %.2f\n", oursSeconds / theirSeconds);
        return ours.Rows == theirs.Rows ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-tds-read: %s\n", e.what());
        return 1;
    }
}
