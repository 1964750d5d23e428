#include "support/tds/TestCertificates.h"

#include "foundation/IoError.h"

#include <QDir>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace Quillfen::Testing::Tds {

namespace {

struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what)
{
    if (!ok) throw IoError(QStringLiteral("Could not make the test certificates (%1).").arg(QLatin1String(what)));
}

Key NewKey()
{
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for subject CN, signed by issuer (itself when issuer is null).
Cert MakeCertificate(EVP_PKEY* key, const char* commonName, const char* altNames, bool isCa, X509* issuer,
                     EVP_PKEY* issuerKey, long serial)
{
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quillfen tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (isCa) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyAgreement");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return cert;
}

void WritePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    Check(file != nullptr, "file");
    bool ok = cert ? PEM_write_X509(file, cert) == 1
                   : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    Check(ok, "PEM");
}

QString Stem(ServerCertificate which)
{
    switch (which) {
    case ServerCertificate::Trusted: return QStringLiteral("server");
    case ServerCertificate::SelfSigned: return QStringLiteral("self-signed");
    case ServerCertificate::WrongHost: return QStringLiteral("wrong-host");
    }
    return {};
}

}

TestCertificates::TestCertificates()
    : folder_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillfen-tds-certificates-XXXXXX")))
{
}

TestCertificates::~TestCertificates() = default;

std::shared_ptr<const TestCertificates> TestCertificates::Create()
{
    std::shared_ptr<TestCertificates> made(new TestCertificates());
    Check(made->folder_->isValid(), "folder");
    const char* local = "DNS:localhost,IP:127.0.0.1,IP:::1";
    Key caKey = NewKey();
    Cert ca = MakeCertificate(caKey.get(), "Quillfen test CA", nullptr, true, nullptr, nullptr, 1);
    WritePem(made->CaFile(), ca.get(), nullptr);

    Key serverKey = NewKey();
    Cert server = MakeCertificate(serverKey.get(), "localhost", local, false, ca.get(), caKey.get(), 2);
    Key selfKey = NewKey();
    Cert self = MakeCertificate(selfKey.get(), "localhost", local, false, nullptr, nullptr, 3);
    Key wrongKey = NewKey();
    Cert wrong = MakeCertificate(wrongKey.get(), "wrong-host.invalid", "DNS:wrong-host.invalid", false, ca.get(), caKey.get(), 4);
    struct Made { ServerCertificate Which; X509* Cert; EVP_PKEY* Key; };
    for (const Made& m : {Made{ServerCertificate::Trusted, server.get(), serverKey.get()},
                          Made{ServerCertificate::SelfSigned, self.get(), selfKey.get()},
                          Made{ServerCertificate::WrongHost, wrong.get(), wrongKey.get()}}) {
        WritePem(made->CertificateFile(m.Which), m.Cert, nullptr);
        WritePem(made->KeyFile(m.Which), nullptr, m.Key);
    }
    return made;
}

QString TestCertificates::Folder() const { return folder_->path(); }
QString TestCertificates::CaFile() const { return folder_->filePath(QStringLiteral("ca.pem")); }
QString TestCertificates::CertificateFile(ServerCertificate which) const { return folder_->filePath(Stem(which) + QStringLiteral(".pem")); }
QString TestCertificates::KeyFile(ServerCertificate which) const { return folder_->filePath(Stem(which) + QStringLiteral("-key.pem")); }

}
