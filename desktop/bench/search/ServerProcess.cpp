#include "ServerProcess.h"

#include "foundation/Error.h"
#include "support/tds/TdsTestServer.h"

#include <QByteArray>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Quillfen::Bench {

namespace {

using Clock = std::chrono::steady_clock;

// Generating a billion characters of code takes a while; this only guards
// against a child that hangs.
constexpr auto ReadyWithin = std::chrono::minutes(20);

void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    for (int guard = 0; done < bytes.size() && guard < 100'000; ++guard) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

// The child's report, up to its "end" or "error" line.
QByteArray ReadReport(int fd)
{
    QByteArray report;
    const auto deadline = Clock::now() + ReadyWithin;
    while (!report.contains("end\n") && !report.contains("error ") && Clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        report.append(buffer, got);
    }
    // An error line is complete once the child has ended it.
    for (int guard = 0; report.contains("error ") && !report.endsWith('\n') && guard < 100; ++guard) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        report.append(buffer, got);
    }
    return report;
}

}

std::unique_ptr<ServerProcess> ServerProcess::Start(const ServerPlan& plan)
{
    int report[2];
    int hold[2];
    if (::pipe(report) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    if (::pipe(hold) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("cannot start the server process: ") + std::strerror(errno));
    if (pid == 0) {
        ::close(report[0]);
        ::close(hold[1]);
        Serve(plan, report[1], hold[0]);
    }
    ::close(report[1]);
    ::close(hold[0]);

    std::unique_ptr<ServerProcess> process(new ServerProcess);
    process->pid_ = pid;
    process->holdFd_ = hold[1];
    const QByteArray text = ReadReport(report[0]);
    ::close(report[0]);

    bool ended = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("error "))
            throw std::runtime_error("the test server could not start: " + line.sliced(6).toStdString());
        const QList<QByteArray> fields = line.split(' ');
        if (line.startsWith("ready ") && fields.size() >= 4) {
            process->port_ = std::uint16_t(fields[1].toUInt());
            process->generateSeconds_ = fields[2].toDouble();
            process->caFile_ = QString::fromUtf8(line.sliced(fields[0].size() + fields[1].size() + fields[2].size() + 3));
        } else if (line.startsWith("database ") && fields.size() == 4) {
            process->figures_.append(CatalogFigures{fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toLongLong()});
        } else if (line == "end") {
            ended = true;
        }
    }
    if (!ended || process->port_ == 0 || process->figures_.size() != plan.Databases.size())
        throw std::runtime_error("the test server process ended or hung before it served");
    return process;
}

void ServerProcess::Serve(const ServerPlan& plan, int reportFd, int holdFd)
{
    // Never outlive the benchmark, even when it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    try {
        const auto started = Clock::now();
        Testing::Tds::FixtureCatalog catalog;
        catalog.Databases.resize(plan.Databases.size());
        {
            std::vector<std::jthread> builders;
            for (qsizetype i = 0; i < plan.Databases.size(); ++i)
                builders.emplace_back([&, i] {
                    catalog.Databases[i] =
                        BenchCatalog::Build(plan.Databases[i], 5 + int(i), plan.Size, 20240611u + std::uint32_t(i));
                });
        }
        const double generated = std::chrono::duration<double>(Clock::now() - started).count();
        QByteArray report;
        for (const auto& database : catalog.Databases) {
            const CatalogFigures figures = BenchCatalog::Measure(database);
            report += "database " + QByteArray::number(figures.Objects) + ' ' + QByteArray::number(figures.CodeBytes)
                + ' ' + QByteArray::number(figures.TextBytes) + '\n';
        }

        Testing::Tds::ServerOptions options;
        options.Logins.append({plan.UserName, plan.Password});
        auto server = std::make_unique<Testing::Tds::TdsTestServer>(options);
        server->SetCatalog(std::move(catalog));
        server->Start();
        report = "ready " + QByteArray::number(server->Port()) + ' ' + QByteArray::number(generated, 'f', 2) + ' '
            + server->CaFile().toUtf8() + '\n' + report + "end\n";
        WriteAll(reportFd, report);
        ::close(reportFd);

        // Serve until the benchmark closes its end of the pipe (or dies).
        for (;;) {
            char byte;
            const ssize_t got = ::read(holdFd, &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
        }
        server->Stop();
        server.reset();
    } catch (const std::exception& e) {
        WriteAll(reportFd, "error " + MessageOf(e).toUtf8().replace('\n', ' ') + '\n');
        status = 1;
    } catch (...) {
        WriteAll(reportFd, "error an unknown failure\n");
        status = 1;
    }
    // Leave without the parent's exit handlers, which belong to the parent.
    ::_exit(status);
}

ServerProcess::~ServerProcess()
{
    if (holdFd_ >= 0)
        ::close(holdFd_);
    if (pid_ <= 0)
        return;
    int status = 0;
    for (int tries = 0; tries < 300; ++tries) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
}

}
