#include "support/KerberosTestRealm.h"

#include <cstdlib>

namespace Quillfen::Testing {

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}

std::optional<KerberosTestRealm> KerberosTestRealm::FromEnvironment()
{
    KerberosTestRealm realm;
    realm.Config = Variable("QUILLFEN_TEST_KRB5_CONFIG");
    if (realm.Config.empty())
        return std::nullopt;
    realm.TicketCache = Variable("QUILLFEN_TEST_KRB5_CCACHE");
    realm.ServiceKeytab = Variable("QUILLFEN_TEST_KRB5_KEYTAB");
    realm.ServicePort = std::uint16_t(std::strtoul(Variable("QUILLFEN_TEST_KERBEROS_PORT").c_str(), nullptr, 10));
    realm.User = Variable("QUILLFEN_TEST_KERBEROS_USER");
    return realm;
}

}
