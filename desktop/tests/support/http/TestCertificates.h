#pragma once

#include <string>

namespace Quillfen::Testing::Http {

// A certificate authority and a server certificate for 127.0.0.1, ::1 and
// localhost, made once per test process in a temporary folder (PEM files).
struct TestCertificates {
    std::string CaFile;
    std::string CertificateFile;
    std::string KeyFile;
};

const TestCertificates& LoopbackCertificates();

}
