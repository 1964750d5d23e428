#pragma once

#include "support/tds/TdsTestServer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

typedef struct ssl_ctx_st SSL_CTX;

namespace Quillfen::Testing::Tds {

struct ReplyRule {
    RequestPredicate Matches;
    ReplyFactory Make;
};

struct FaultRule {
    RequestPredicate Matches;
    FaultPlan Fault;
};

// What the listener and every session share; guarded by Lock except the
// fields set before Start.
struct ServerState {
    ServerOptions Options;
    SSL_CTX* Tls = nullptr;
    std::atomic<bool> Stopping{false};

    mutable std::mutex Lock;
    mutable std::condition_variable Changed;
    std::shared_ptr<const FixtureCatalog> Catalog = std::make_shared<FixtureCatalog>();
    QList<ReplyRule> Replies;
    QList<FaultRule> Faults;
    FaultPlan Fault;
    LoginFault LoginFaultMode = LoginFault::None;
    bool AnswerAttention = true;
    std::optional<RoutingTarget> Routing;
    QList<ReceivedRequest> Received;
    QList<ReceivedLogin> Logins;
    int Attentions = 0;
    int Connections = 0;
    std::set<int> OpenSockets;
};

// Compares SQL texts with every run of white space taken as one blank.
QString NormalizedSql(const QString& text);

}
