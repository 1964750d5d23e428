#include "support/http/TestCertificates.h"

#include "support/tds/TestCertificates.h"

namespace Quillfen::Testing::Http {

// The web servers show the same CA-issued loopback certificate as the TDS test
// server, so that one generator makes every test certificate.
const TestCertificates& LoopbackCertificates()
{
    static const std::shared_ptr<const Tds::TestCertificates> made = Tds::TestCertificates::Create();
    static const TestCertificates files{made->CaFile().toStdString(),
                                        made->CertificateFile(Tds::ServerCertificate::Trusted).toStdString(),
                                        made->KeyFile(Tds::ServerCertificate::Trusted).toStdString()};
    return files;
}

}
