#pragma once

#include <QString>

namespace Quillfen::Http::TestHooks {

// For tests only: trusts the certificate authority in this PEM file, besides the
// system's, for every later transfer of the process, so that loopback TLS servers
// with a certificate made at test time can be reached. No setting, file or
// environment variable of the program leads here. An empty path ends the trust.
void TrustCaFile(const QString& path);

}
