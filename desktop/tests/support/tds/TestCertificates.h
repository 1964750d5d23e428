#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace Quillfen::Testing::Tds {

// Which certificate the server shows in its TLS handshake.
enum class ServerCertificate {
    Trusted,     // issued by the test CA for "localhost" and 127.0.0.1
    SelfSigned,  // for "localhost" and 127.0.0.1, issued by itself
    WrongHost,   // issued by the test CA for "wrong-host.invalid" only
};

// A test CA and three server certificates, made with the OpenSSL API when
// created and written as PEM files to a private temporary folder that lives
// as long as this object.
class TestCertificates {
public:
    static std::shared_ptr<const TestCertificates> Create();
    ~TestCertificates();

    QString Folder() const;
    // The CA certificate a client trusts to accept the Trusted certificate.
    QString CaFile() const;
    QString CertificateFile(ServerCertificate which) const;
    QString KeyFile(ServerCertificate which) const;

private:
    TestCertificates();
    std::unique_ptr<QTemporaryDir> folder_;
};

}
