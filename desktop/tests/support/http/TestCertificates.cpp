#include "support/http/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Quillfen::Testing::Http {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("making the test certificates failed at ") + what);
}

Key NewKey()
{
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Check(key != nullptr, "key");
    return key;
}

void AddExtension(X509* certificate, X509* issuer, int id, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    Check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate NewCertificate(EVP_PKEY* key, const char* commonName, long serial)
{
    Certificate certificate(X509_new(), &X509_free);
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

void WritePem(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    Check(file != nullptr, "file");
    const bool ok = certificate ? PEM_write_X509(file, certificate) == 1
                                : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    Check(ok, "pem");
}

TestCertificates Make(const QString& folder)
{
    Key caKey = NewKey();
    Certificate ca = NewCertificate(caKey.get(), "Quillfen Test CA", 1);
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "ca sign");

    Key serverKey = NewKey();
    Certificate server = NewCertificate(serverKey.get(), "localhost", 2);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
    Check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server sign");

    const std::string base = folder.toStdString();
    TestCertificates files{base + "/ca.pem", base + "/server.pem", base + "/server.key"};
    WritePem(files.CaFile, ca.get(), nullptr);
    WritePem(files.CertificateFile, server.get(), nullptr);
    WritePem(files.KeyFile, nullptr, serverKey.get());
    return files;
}

}

const TestCertificates& LoopbackCertificates()
{
    static QTemporaryDir folder;
    static const TestCertificates certificates = Make(folder.path());
    return certificates;
}

}
