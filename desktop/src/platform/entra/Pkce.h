#pragma once

#include <QByteArray>

namespace Quillfen::Entra {

// Proof key for the authorization code exchange (S256): the verifier stays here, the
// challenge goes to the authorize endpoint, so a code caught on the way back is
// useless to anyone without the verifier.
struct Pkce {
    QByteArray Verifier;
    QByteArray Challenge;

    // A fresh verifier of 32 random bytes from the system's CSPRNG.
    static Pkce Create();
    // BASE64URL(SHA-256(verifier)) without padding.
    static QByteArray ChallengeOf(const QByteArray& verifier);
    // Random bytes from OpenSSL's RAND_bytes as unpadded base64url text; raises
    // Error when the generator fails.
    static QByteArray RandomText(int bytes);
};

}
