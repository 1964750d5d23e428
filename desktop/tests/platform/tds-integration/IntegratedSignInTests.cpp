#include "ServerFixture.h"

#include "foundation/SqlServerError.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <QTemporaryDir>

using namespace Quillfen;
using namespace Quillfen::Tds;
using namespace Quillfen::Tds::Testing;

namespace {

class IntegratedSignIn : public ServerFixture {};

}

TEST_F(IntegratedSignIn, without_a_kerberos_ticket_fails_clearly_before_any_login)
{
    // An empty Kerberos set-up: no realm, no ticket cache, so nothing leaves the machine.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string config = (folder.path() + QStringLiteral("/krb5.conf")).toStdString();
    std::FILE* file = std::fopen(config.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("[libdefaults]\n dns_lookup_realm = false\n dns_lookup_kdc = false\n", file);
    std::fclose(file);
    const Quillfen::Testing::ScopedEnv krb5Config("KRB5_CONFIG", config);
    const Quillfen::Testing::ScopedEnv cache("KRB5CCNAME", "FILE:" + (folder.path() + QStringLiteral("/none")).toStdString());

    ConnectionSettings settings = Settings();
    settings.Kind = Authentication::Integrated;
    settings.UserName.clear();
    settings.Password = SecretText();
    try {
        Open(settings);
        FAIL() << "opened";
    } catch (const SqlServerError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("Kerberos"))) << error.Message().toStdString();
        EXPECT_FALSE(error.ConnectionUsable());
    }
    EXPECT_TRUE(TestServer().Logins().isEmpty());
}
