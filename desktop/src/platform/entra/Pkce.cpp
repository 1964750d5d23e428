#include "platform/entra/Pkce.h"

#include "foundation/Error.h"

#include <QCryptographicHash>

#include <openssl/rand.h>

namespace Quillfen::Entra {

namespace {

constexpr auto UrlText = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

}

QByteArray Pkce::RandomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        throw Error(QStringLiteral("The system's random number generator failed."));
    return raw.toBase64(UrlText);
}

QByteArray Pkce::ChallengeOf(const QByteArray& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(UrlText);
}

Pkce Pkce::Create()
{
    QByteArray verifier = RandomText(32);
    QByteArray challenge = ChallengeOf(verifier);
    return {std::move(verifier), std::move(challenge)};
}

}
