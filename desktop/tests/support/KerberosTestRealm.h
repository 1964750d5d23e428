#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Quillfen::Testing {

// The throw-away Kerberos realm that scripts/start-test-kdc sets up, read from
// the QUILLFEN_TEST_* variables it prints. Tests hand these to the Kerberos
// library themselves (KRB5_CONFIG, KRB5CCNAME) for as long as they need them.
struct KerberosTestRealm {
    std::string Config;         // krb5.conf
    std::string TicketCache;    // "FILE:..." holding the user's ticket
    std::string ServiceKeytab;  // keys of MSSQLSvc/localhost:<ServicePort>
    std::uint16_t ServicePort = 0;
    std::string User;           // the user's principal, "name@REALM"

    // Nothing when no realm was started (tests run by hand without one).
    static std::optional<KerberosTestRealm> FromEnvironment();
};

}
