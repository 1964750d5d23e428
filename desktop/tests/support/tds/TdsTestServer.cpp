#include "support/tds/TdsTestServer.h"

#include "support/tds/CannedReplyJson.h"
#include "support/tds/ServerState.h"
#include "support/tds/Session.h"

#include "foundation/IoError.h"

#include <QFile>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace Quillfen::Testing::Tds {

class TdsTestServer::Impl {
public:
    ServerState State;
    int Listener = -1;
    std::uint16_t BoundPort = 0;
    std::thread Acceptor;
    struct Worker {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };
    std::mutex ThreadsLock;
    std::vector<Worker> Threads;

    // Joins the threads of closed connections so that a long run with many
    // connections does not keep their stacks.
    void Reap()
    {
        std::lock_guard lock(ThreadsLock);
        for (auto it = Threads.begin(); it != Threads.end();) {
            if (it->Done->load()) {
                it->Thread.join();
                it = Threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::shared_ptr<const TestCertificates> Certs;

    void Accept()
    {
        for (int number = 1; !State.Stopping; ) {
            pollfd p{Listener, POLLIN, 0};
            int r = ::poll(&p, 1, 50);
            Reap();
            if (r <= 0) continue;
            int fd = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            {
                std::lock_guard lock(State.Lock);
                ++State.Connections;
                State.OpenSockets.insert(fd);
                State.Changed.notify_all();
            }
            const int n = number++;
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard lock(ThreadsLock);
            Threads.push_back({std::thread([this, fd, n, done] {
                                   {
                                       Session session(State, fd, n);
                                       session.Run();
                                   }
                                   done->store(true);
                               }),
                               done});
        }
    }
};

TdsTestServer::TdsTestServer(ServerOptions options) : impl_(std::make_unique<Impl>())
{
    impl_->State.Options = std::move(options);
}

TdsTestServer::~TdsTestServer()
{
    Stop();
}

void TdsTestServer::Start()
{
    auto& s = impl_->State;
    if (impl_->Listener >= 0) return;
    impl_->Certs = s.Options.Certificates ? s.Options.Certificates : TestCertificates::Create();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) throw IoError(QStringLiteral("Could not make the TLS context of the test server."));
    // SQL Server's TDS 7.x TLS stops at 1.2, and a 1.3 session ticket sent
    // after the handshake would land outside the PRELOGIN wrapping.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_num_tickets(context, 0);
    const QByteArray cert = impl_->Certs->CertificateFile(s.Options.Certificate).toLocal8Bit();
    const QByteArray key = impl_->Certs->KeyFile(s.Options.Certificate).toLocal8Bit();
    if (SSL_CTX_use_certificate_chain_file(context, cert.constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, key.constData(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw IoError(QStringLiteral("Could not load the test server's certificate."));
    }
    s.Tls = context;

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) throw IoError(QStringLiteral("Could not make the test server's socket."));
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(s.Options.Port);
    if (::inet_pton(AF_INET, s.Options.Host.toLatin1().constData(), &address.sin_addr) != 1
        || !(ntohl(address.sin_addr.s_addr) >> 24 == 127)) {
        ::close(fd);
        throw IoError(QStringLiteral("The test server listens on loopback addresses only, not %1.").arg(s.Options.Host));
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        int error = errno;
        ::close(fd);
        throw IoError(QStringLiteral("The test server could not listen on %1:%2 (%3).")
                          .arg(s.Options.Host).arg(s.Options.Port).arg(QString::fromLocal8Bit(strerror(error))));
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    impl_->BoundPort = ntohs(address.sin_port);
    impl_->Listener = fd;
    impl_->Acceptor = std::thread([this] { impl_->Accept(); });
}

void TdsTestServer::Stop()
{
    auto& s = impl_->State;
    s.Stopping = true;
    if (impl_->Acceptor.joinable()) impl_->Acceptor.join();
    {
        std::lock_guard lock(s.Lock);
        for (int fd : s.OpenSockets) ::shutdown(fd, SHUT_RDWR);
    }
    std::vector<Impl::Worker> threads;
    {
        std::lock_guard lock(impl_->ThreadsLock);
        threads.swap(impl_->Threads);
    }
    for (auto& t : threads) t.Thread.join();
    if (impl_->Listener >= 0) {
        ::close(impl_->Listener);
        impl_->Listener = -1;
    }
    if (s.Tls) {
        SSL_CTX_free(s.Tls);
        s.Tls = nullptr;
    }
}

std::uint16_t TdsTestServer::Port() const { return impl_->BoundPort; }
QString TdsTestServer::Host() const { return impl_->State.Options.Host; }
QString TdsTestServer::CaFile() const { return impl_->Certs ? impl_->Certs->CaFile() : QString(); }
std::shared_ptr<const TestCertificates> TdsTestServer::Certificates() const { return impl_->Certs; }

void TdsTestServer::AddLogin(const QString& userName, const QString& password)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Options.Logins.append({userName, password});
}

void TdsTestServer::AddAccessToken(const QString& token)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Options.AccessTokens.append(token);
}

void TdsTestServer::SetServerVersion(const QString& version)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Options.ServerVersion = version;
}

void TdsTestServer::LoadFixture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Could not read the fixture catalog %1: %2").arg(path, file.errorString()));
    const QByteArray json = file.readAll();
    FixtureCatalog catalog = FixtureCatalog::Parse(json);
    const QList<TextReply> replies = ParseCannedReplies(json);
    SetCatalog(std::move(catalog));
    for (const auto& r : replies) AddReply(r.Text, r.Reply);
}

void TdsTestServer::SetCatalog(FixtureCatalog catalog)
{
    auto shared = std::make_shared<const FixtureCatalog>(std::move(catalog));
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Catalog = shared;
}

void TdsTestServer::AddReply(const QString& text, CannedReply reply)
{
    const QString wanted = NormalizedSql(text);
    AddReply([wanted](const ReceivedRequest& r) { return NormalizedSql(r.Text) == wanted; }, std::move(reply));
}

void TdsTestServer::AddReply(RequestPredicate matches, CannedReply reply)
{
    AddReply(std::move(matches), ReplyFactory([reply](const ReceivedRequest&) { return reply; }));
}

void TdsTestServer::AddReply(RequestPredicate matches, ReplyFactory make)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Replies.append({std::move(matches), std::move(make)});
}

void TdsTestServer::ClearReplies()
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Replies.clear();
}

void TdsTestServer::SetFault(FaultPlan fault)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Fault = fault;
}

void TdsTestServer::SetFaultFor(RequestPredicate matches, FaultPlan fault)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Faults.append({std::move(matches), fault});
}

void TdsTestServer::ClearFaults()
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Faults.clear();
}

void TdsTestServer::SetLoginFault(LoginFault fault)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.LoginFaultMode = fault;
}

void TdsTestServer::SetPlpChunkSize(int bytes)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Options.PlpChunkSize = std::max(0, bytes);
}

void TdsTestServer::SetAnswerAttention(bool answer)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.AnswerAttention = answer;
}

void TdsTestServer::SetRouting(std::optional<RoutingTarget> target)
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Routing = std::move(target);
}

void TdsTestServer::DropAllConnections()
{
    std::lock_guard lock(impl_->State.Lock);
    for (int fd : impl_->State.OpenSockets) ::shutdown(fd, SHUT_RDWR);
}

QList<ReceivedRequest> TdsTestServer::Received() const
{
    std::lock_guard lock(impl_->State.Lock);
    return impl_->State.Received;
}

QList<ReceivedLogin> TdsTestServer::Logins() const
{
    std::lock_guard lock(impl_->State.Lock);
    return impl_->State.Logins;
}

int TdsTestServer::AttentionCount() const
{
    std::lock_guard lock(impl_->State.Lock);
    return impl_->State.Attentions;
}

int TdsTestServer::ConnectionCount() const
{
    std::lock_guard lock(impl_->State.Lock);
    return impl_->State.Connections;
}

void TdsTestServer::ClearReceived()
{
    std::lock_guard lock(impl_->State.Lock);
    impl_->State.Received.clear();
    impl_->State.Logins.clear();
}

bool TdsTestServer::WaitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->State.Lock);
    return impl_->State.Changed.wait_for(lock, timeout, [&] { return impl_->State.Received.size() >= count; });
}

}
