// tds-test-server: the TDS test server as a program, for independent clients
// and for trying the desktop program by hand against a fixture catalog.
//
//   tds-test-server [--port N] [--fixture file.json] [--user NAME] [--password TEXT]
//                   [--certificate trusted|self-signed|wrong-host]
//                   [--encryption required|optional|off] [--plp-chunk BYTES]
//                   [--server-version 16.0.4135]
//
// The password may come from the environment variable TDS_TEST_SERVER_PASSWORD
// instead, which keeps it out of process listings. Prints "port N" and
// "ca PATH" and runs until it gets SIGINT or SIGTERM.

#include "support/tds/TdsTestServer.h"

#include "foundation/Error.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int)
{
    stopRequested = 1;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "tds-test-server: %s\n"
                         "usage: tds-test-server [--port N] [--fixture file.json] [--user NAME] [--password TEXT]\n"
                         "       [--certificate trusted|self-signed|wrong-host] [--encryption required|optional|off]\n"
                         "       [--plp-chunk BYTES] [--server-version X.Y.Z]\n"
                         "The password may also come from TDS_TEST_SERVER_PASSWORD.\n",
                 problem);
    return 2;
}

}

int main(int argc, char** argv)
{
    using namespace Quillfen::Testing::Tds;
    ServerOptions options;
    QString fixture;
    QString user = QStringLiteral("sa");
    QString password;
    if (const char* fromEnvironment = std::getenv("TDS_TEST_SERVER_PASSWORD")) password = QString::fromLocal8Bit(fromEnvironment);

    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&]() -> QString {
            if (i + 1 >= argc) return {};
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == QLatin1String("--port")) {
            bool ok = false;
            int port = value().toInt(&ok);
            if (!ok || port < 0 || port > 65535) return Usage("--port needs a number from 0 to 65535");
            options.Port = std::uint16_t(port);
        } else if (arg == QLatin1String("--fixture")) {
            fixture = value();
        } else if (arg == QLatin1String("--user")) {
            user = value();
        } else if (arg == QLatin1String("--password")) {
            password = value();
        } else if (arg == QLatin1String("--certificate")) {
            const QString which = value();
            if (which == QLatin1String("trusted")) options.Certificate = ServerCertificate::Trusted;
            else if (which == QLatin1String("self-signed")) options.Certificate = ServerCertificate::SelfSigned;
            else if (which == QLatin1String("wrong-host")) options.Certificate = ServerCertificate::WrongHost;
            else return Usage("--certificate takes trusted, self-signed or wrong-host");
        } else if (arg == QLatin1String("--encryption")) {
            const QString mode = value();
            if (mode == QLatin1String("required")) options.Encryption = EncryptionMode::Required;
            else if (mode == QLatin1String("optional")) options.Encryption = EncryptionMode::Optional;
            else if (mode == QLatin1String("off")) options.Encryption = EncryptionMode::NotSupported;
            else return Usage("--encryption takes required, optional or off");
        } else if (arg == QLatin1String("--plp-chunk")) {
            options.PlpChunkSize = value().toInt();
        } else if (arg == QLatin1String("--server-version")) {
            options.ServerVersion = value();
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            Usage("runs a TDS 7.4 test server on 127.0.0.1");
            return 0;
        } else {
            return Usage("unknown argument");
        }
    }
    if (password.isEmpty()) return Usage("a password is needed (--password or TDS_TEST_SERVER_PASSWORD)");
    options.Logins.append({user, password});

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        TdsTestServer server(options);
        if (!fixture.isEmpty()) server.LoadFixture(fixture);
        server.Start();
        std::cout << "port " << server.Port() << "\n"
                  << "ca " << server.CaFile().toStdString() << std::endl;
        while (!stopRequested) ::usleep(100 * 1000);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tds-test-server: %s\n", Quillfen::MessageOf(e).toLocal8Bit().constData());
        return 1;
    }
}
