#include "platform/tds/TlsSession.h"

#include "foundation/TlsAuthenticationError.h"
#include "platform/tds/WireError.h"

#include <QFileInfo>

#include <map>
#include <mutex>
#include <tuple>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace Quillfen::Tds {

struct TlsSession::State {
    SSL_CTX* Context = nullptr;
    SSL* Ssl = nullptr;
    BIO* In = nullptr;   // owned by Ssl
    BIO* Out = nullptr;  // owned by Ssl

    ~State()
    {
        if (Ssl)
            SSL_free(Ssl);
        if (Context)
            SSL_CTX_free(Context);
    }
};

namespace {

// Loading the system's trusted certificates costs milliseconds and takes a lock
// inside OpenSSL, so four connections opened at once would queue on it. One context
// per trust setting serves every connection of the process; the key includes the
// extra CA file's size and time so that a file rewritten in place is read again.
SSL_CTX* SharedContext(bool trustServerCertificate, const QString& extraCaFile)
{
    using Key = std::tuple<bool, QString, qint64, qint64>;
    static std::mutex mutex;
    static std::map<Key, SSL_CTX*> contexts;
    const QFileInfo caFile(extraCaFile);
    const Key key{trustServerCertificate, extraCaFile, extraCaFile.isEmpty() ? 0 : caFile.size(),
                  extraCaFile.isEmpty() ? 0 : caFile.lastModified().toMSecsSinceEpoch()};
    std::lock_guard lock(mutex);
    if (const auto found = contexts.find(key); found != contexts.end()) {
        SSL_CTX_up_ref(found->second);
        return found->second;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (!trustServerCertificate) {
        SSL_CTX_set_default_verify_paths(context);
        if (!extraCaFile.isEmpty()
            && SSL_CTX_load_verify_locations(context, extraCaFile.toLocal8Bit().constData(), nullptr) != 1) {
            SSL_CTX_free(context);
            return nullptr;
        }
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    }
    // The cache keeps one reference for the life of the process; the caller gets another.
    contexts.emplace(key, context);
    SSL_CTX_up_ref(context);
    return context;
}

QString OpenSslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown TLS failure");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

}

TlsSession::TlsSession(const QString& host, bool hostIsIp, bool trustServerCertificate, const QString& extraCaFile)
    : state_(std::make_unique<State>()), trust_(trustServerCertificate)
{
    ERR_clear_error();
    state_->Context = SharedContext(trust_, extraCaFile);
    if (!state_->Context)
        Fail(QStringLiteral("setting up TLS"));
    state_->Ssl = SSL_new(state_->Context);
    state_->In = BIO_new(BIO_s_mem());
    state_->Out = BIO_new(BIO_s_mem());
    if (!state_->Ssl || !state_->In || !state_->Out)
        Fail(QStringLiteral("setting up TLS"));
    SSL_set_bio(state_->Ssl, state_->In, state_->Out);
    SSL_set_connect_state(state_->Ssl);
    const QByteArray name = host.toUtf8();
    if (!hostIsIp)
        SSL_set_tlsext_host_name(state_->Ssl, name.constData());
    if (!trust_) {
        X509_VERIFY_PARAM* param = SSL_get0_param(state_->Ssl);
        const int set = hostIsIp ? X509_VERIFY_PARAM_set1_ip_asc(param, name.constData())
                                 : X509_VERIFY_PARAM_set1_host(param, name.constData(), 0);
        if (set != 1)
            Fail(QStringLiteral("setting the expected server name"));
    }
}

TlsSession::~TlsSession() = default;

void TlsSession::Fail(const QString& doing)
{
    ThrowConnectionError(QStringLiteral("TLS failed while %1: %2").arg(doing, OpenSslReason()));
}

bool TlsSession::Handshake()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(state_->Ssl);
    if (result == 1) {
        verified_ = !trust_ && SSL_get_verify_result(state_->Ssl) == X509_V_OK;
        return true;
    }
    const int error = SSL_get_error(state_->Ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return false;
    const long verify = SSL_get_verify_result(state_->Ssl);
    if (!trust_ && verify != X509_V_OK) {
        const QString reason = QString::fromLatin1(X509_verify_cert_error_string(verify));
        ERR_clear_error();
        const auto inner = std::make_exception_ptr(TlsAuthenticationError(reason));
        throw SqlServerError(QStringLiteral("The server's certificate was refused: %1.").arg(reason), 0, false, inner);
    }
    Fail(QStringLiteral("negotiating encryption with the server"));
}

QByteArray TlsSession::TakeOutgoing()
{
    QByteArray bytes;
    const int pending = static_cast<int>(BIO_ctrl_pending(state_->Out));
    if (pending > 0) {
        bytes.resize(pending);
        const int read = BIO_read(state_->Out, bytes.data(), pending);
        bytes.resize(read > 0 ? read : 0);
    }
    return bytes;
}

void TlsSession::PutIncoming(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && BIO_write(state_->In, data, static_cast<int>(size)) != static_cast<int>(size))
        Fail(QStringLiteral("buffering data from the server"));
}

void TlsSession::Encrypt(const std::uint8_t* data, std::size_t size)
{
    ERR_clear_error();
    std::size_t written = 0;
    if (size > 0 && SSL_write_ex(state_->Ssl, data, size, &written) != 1)
        Fail(QStringLiteral("encrypting data for the server"));
}

std::size_t TlsSession::Decrypt(std::uint8_t* data, std::size_t capacity)
{
    ERR_clear_error();
    std::size_t read = 0;
    if (SSL_read_ex(state_->Ssl, data, capacity, &read) == 1)
        return read;
    const int error = SSL_get_error(state_->Ssl, 0);
    if (error == SSL_ERROR_WANT_READ)
        return 0;
    if (error == SSL_ERROR_ZERO_RETURN)
        ThrowConnectionError(QStringLiteral("The server closed the encrypted session."));
    Fail(QStringLiteral("decrypting data from the server"));
}

}
