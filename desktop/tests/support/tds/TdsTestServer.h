#pragma once

#include "support/tds/FaultPlan.h"
#include "support/tds/FixtureCatalog.h"
#include "support/tds/ReceivedRequest.h"
#include "support/tds/ResultSet.h"
#include "support/tds/ServerMessage.h"
#include "support/tds/SqlValue.h"
#include "support/tds/TestCertificates.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Quillfen::Testing::Tds {

// What the server answers a batch or RPC with, in order: the result sets,
// then Messages (errors set the error bit of the final DONE), then for an
// RPC the return status. Fault, when set, is acted out during the reply.
struct CannedReply {
    QList<ResultSet> ResultSets;
    QList<ServerMessage> Messages;
    std::optional<int> ReturnStatus;
    FaultPlan Fault;
};

using RequestPredicate = std::function<bool(const ReceivedRequest&)>;
using ReplyFactory = std::function<CannedReply(const ReceivedRequest&)>;

// How the server answers the client's ENCRYPTION pre-login option.
enum class EncryptionMode {
    Required,     // answers ENCRYPT_REQ to OFF, ENCRYPT_ON to ON/REQ; refuses NOT_SUP
    Optional,     // answers as a server that has a certificate but does not insist
    NotSupported, // answers ENCRYPT_NOT_SUP; no TLS at all
};

struct SqlLoginEntry {
    QString UserName;
    QString Password;
};

// Where a login is sent on (ENVCHANGE type 20 after LOGINACK).
struct RoutingTarget {
    QString Host = QStringLiteral("127.0.0.1");
    std::uint16_t Port = 0;
};

struct ServerOptions {
    QString Host = QStringLiteral("127.0.0.1");  // loopback only
    std::uint16_t Port = 0;                       // 0: any free port
    // The SQL logins accepted (user names ignore case, passwords do not);
    // with none, every SQL login is refused.
    QList<SqlLoginEntry> Logins;
    // Access tokens accepted through the FEDAUTH login feature, whether the
    // client sends the token in LOGIN7 or, after FEDAUTHINFO, in its own message.
    QList<QString> AccessTokens;
    // Decides on tokens that are issued while a test runs (by a loopback Entra
    // stand-in) and so cannot be listed beforehand; asked besides the list.
    std::function<bool(const QString& token)> AcceptsAccessToken;
    // What FEDAUTHINFO announces to a client that asks where to get a token.
    QString FedAuthStsUrl = QStringLiteral("https://login.microsoftonline.com/common");
    QString FedAuthSpn = QStringLiteral("https://database.windows.net/");
    // Integrated sign-in: the keytab holding the keys of this server's service
    // principal ("MSSQLSvc/host:port", so give Port too). Without one, every
    // integrated sign-in is refused.
    QString KerberosKeytab;
    // Leaves the last SPNEGO token out of the reply that accepts an integrated
    // sign-in, as a server that does not prove its own identity would.
    bool KerberosWithholdsFinalToken = false;
    EncryptionMode Encryption = EncryptionMode::Required;
    ServerCertificate Certificate = ServerCertificate::Trusted;
    // Shared between servers of one test so that one CA file trusts them all;
    // made on Start when empty.
    std::shared_ptr<const TestCertificates> Certificates;
    // The version LOGINACK announces, "major.minor.build".
    QString ServerVersion = QStringLiteral("16.0.4135");
    QString ServerName = QStringLiteral("QUILLFEN-TEST");
    // The largest packet size granted; the client's ask is honoured up to it.
    std::uint32_t MaxPacketSize = 32767;
    // nvarchar(max) values are cut into chunks of this many bytes (0: one chunk).
    // Odd sizes split UTF-16 code units across chunks on purpose.
    int PlpChunkSize = 0;
    // The database a login without one lands in.
    QString DefaultDatabase = QStringLiteral("master");
    // Upper bound of any stall, whatever a fault asks for.
    std::chrono::milliseconds StallLimit{30000};
    // Reply to batches no canned reply or catalog query matches: an ERROR
    // token (number 50000, class 16) when true, an empty DONE when false.
    bool RefuseUnknownBatches = true;
};

// A TDS 7.4 server for tests: listens on loopback, talks TLS inside PRELOGIN
// as SQL Server does, checks SQL logins and access tokens, answers the
// program's own queries from a fixture catalog (the search catalog batch,
// the object definition RPC, the connection test, the database list, and the
// schema reader's server and catalog batches) and anything else from canned
// replies, and acts out faults on request. A batch of SET statements only
// gets an empty DONE, as client libraries send such batches after login.
// Every setter is safe while the server runs and applies to requests that
// arrive afterwards.
class TdsTestServer {
public:
    explicit TdsTestServer(ServerOptions options = {});
    // Stops accepting, closes every connection and joins the threads (bounded).
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    // Binds and starts accepting; throws Quillfen::IoError when it cannot.
    void Start();
    void Stop();

    std::uint16_t Port() const;
    QString Host() const;
    // The CA PEM a client trusts (valid after Start).
    QString CaFile() const;
    std::shared_ptr<const TestCertificates> Certificates() const;

    // Logins and tokens.
    void AddLogin(const QString& userName, const QString& password);
    void AddAccessToken(const QString& token);
    void SetServerVersion(const QString& version);

    // The catalog that answers the catalog queries.
    void LoadFixture(const QString& path);  // throws JsonError / IoError
    void SetCatalog(FixtureCatalog catalog);

    // Canned replies, tried in the order added, before the catalog queries.
    // Text matches the batch text (or sp_executesql's @stmt) with runs of
    // white space compared as one blank.
    void AddReply(const QString& text, CannedReply reply);
    void AddReply(RequestPredicate matches, CannedReply reply);
    void AddReply(RequestPredicate matches, ReplyFactory make);
    void ClearReplies();

    // Faults. SetFault applies to every request (a canned reply's own Fault
    // wins); SetFaultFor to the requests a predicate picks.
    void SetFault(FaultPlan fault);
    void SetFaultFor(RequestPredicate matches, FaultPlan fault);
    // Forgets every fault set with SetFaultFor.
    void ClearFaults();
    void SetLoginFault(LoginFault fault);
    void SetPlpChunkSize(int bytes);
    // Answer ATTENTION with DONE(attention) (the default) or ignore it.
    void SetAnswerAttention(bool answer);
    // Send logins on to another listener; nothing stops routing.
    void SetRouting(std::optional<RoutingTarget> target);
    // Closes every open connection at once, as a server restart would.
    void DropAllConnections();

    // What the server saw (thread-safe snapshots).
    QList<ReceivedRequest> Received() const;
    QList<ReceivedLogin> Logins() const;
    int AttentionCount() const;
    int ConnectionCount() const;  // accepted so far
    void ClearReceived();
    // Waits until at least count requests were received (bounded by timeout).
    bool WaitForRequests(int count, std::chrono::milliseconds timeout) const;

    class Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}
