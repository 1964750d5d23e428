#pragma once

#include "BenchCatalog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <memory>

namespace Quillfen::Bench {

// What the server process is asked to serve.
struct ServerPlan {
    QStringList Databases;
    CatalogSize Size;
    QString UserName;
    QString Password;
};

// The TDS test server in a child process of its own: the child generates the
// catalogs and serves them, so that neither the generator's time nor the
// catalogs' memory count in this process's figures. Start before this process
// has any thread (it forks).
class ServerProcess {
public:
    // Waits until the child serves; throws std::runtime_error with the child's
    // own message when it could not.
    static std::unique_ptr<ServerProcess> Start(const ServerPlan& plan);
    // Tells the child to stop and waits for it (bounded; killed after that).
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t Pid() const { return pid_; }
    std::uint16_t Port() const { return port_; }
    QString CaFile() const { return caFile_; }
    // Per database, in plan order.
    const QList<CatalogFigures>& Figures() const { return figures_; }
    double GenerateSeconds() const { return generateSeconds_; }

private:
    ServerProcess() = default;
    [[noreturn]] static void Serve(const ServerPlan& plan, int reportFd, int holdFd);

    pid_t pid_ = -1;
    int holdFd_ = -1;
    std::uint16_t port_ = 0;
    QString caFile_;
    QList<CatalogFigures> figures_;
    double generateSeconds_ = 0;
};

}
