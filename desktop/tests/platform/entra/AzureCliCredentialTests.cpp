#include "platform/entra/AzureCliCredential.h"
#include "platform/entra/AzureCliError.h"

#include "foundation/ArgumentError.h"
#include "foundation/OperationCanceled.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <memory>

using namespace Quillfen;
using namespace Quillfen::Entra;
using Quillfen::Testing::ScopedEnv;

namespace {

const QString SqlScope = QStringLiteral("https://database.windows.net//.default");
const std::string StdoutToken = "eyJ0eXAiOiJKV1QifQ.c2VjcmV0LWZyb20tc3Rkb3V0.c2ln";

// A folder with a stand-in "az" script, first on the PATH for the test's length.
class AzStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        path_ = std::make_unique<ScopedEnv>("PATH", (folder_.path() + QStringLiteral(":/usr/bin:/bin")).toStdString());
    }

    void WriteAz(const std::string& body)
    {
        QFile file(folder_.filePath(QStringLiteral("az")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\nDIR='") + folder_.path().toUtf8() + "'\n" + QByteArray::fromStdString(body));
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Folder() const { return folder_.path(); }
    QStringList ArgumentsGiven() const
    {
        QFile file(folder_.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    qint64 PidIn(const QString& name) const
    {
        QFile file(folder_.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().trimmed().toLongLong();
    }

    // Gone, or a zombie nobody has collected yet: either way it runs no more.
    static bool IsGone(qint64 pid)
    {
        if (::kill(static_cast<pid_t>(pid), 0) != 0)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 && text.mid(close + 2, 1) == "Z";
    }
    static bool BecomesGone(qint64 pid)
    {
        for (int i = 0; i < 500; ++i) {
            if (IsGone(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<ScopedEnv> path_;
};

}

TEST_F(AzStandIn, reads_the_token_and_both_expiry_forms)
{
    struct Case {
        const char* Name;
        std::string Answer;
        QDateTime Expiry;
    };
    const Case cases[] = {
        {"epoch seconds", R"({"accessToken":"tok-1","expiresOn":"2001-01-01 00:00:00.000000","expires_on":1893456000,"tokenType":"Bearer"})",
         QDateTime::fromSecsSinceEpoch(1893456000, Qt::UTC)},
        {"epoch seconds as text", R"({"accessToken":"tok-1","expires_on":"1893456000"})",
         QDateTime::fromSecsSinceEpoch(1893456000, Qt::UTC)},
        {"local time of older versions", R"({"accessToken":"tok-1","expiresOn":"2030-01-01 10:00:00.000000"})",
         QDateTime(QDate(2030, 1, 1), QTime(10, 0), Qt::LocalTime)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAz("printf '%s\\n' \"$@\" > \"$DIR/args\"\necho '" + c.Answer + "'\n");
        AzureCliCredential credential(std::chrono::seconds(30));
        const EntraToken token = credential.GetToken({{SqlScope}, QStringLiteral("72f988bf-86f1-41af-91ab-2d7cd011db47")}, {});
        EXPECT_EQ(token.Token, QStringLiteral("tok-1"));
        EXPECT_EQ(token.ExpiresOn.toUTC(), c.Expiry.toUTC());
    }
    EXPECT_EQ(ArgumentsGiven(), (QStringList{"account", "get-access-token", "--output", "json", "--resource",
                                             "https://database.windows.net/", "--tenant",
                                             "72f988bf-86f1-41af-91ab-2d7cd011db47"}));

    WriteAz("printf '%s\\n' \"$@\" > \"$DIR/args\"\necho '{\"accessToken\":\"t\",\"expires_on\":1893456000}'\n");
    AzureCliCredential credential;
    credential.GetToken({{QStringLiteral("api://app/user_impersonation")}, QStringLiteral(" ")}, {});
    EXPECT_EQ(ArgumentsGiven(),
              (QStringList{"account", "get-access-token", "--output", "json", "--scope", "api://app/user_impersonation"}));
}

TEST_F(AzStandIn, failures_become_our_own_sentences_without_anything_az_printed_as_its_answer)
{
    struct Case {
        const char* Name;
        std::string Script;
        QString Message;
    };
    const Case cases[] = {
        {"not signed in", "echo \"ERROR: Please run 'az login' to setup account.\" >&2\nexit 1\n",
         QStringLiteral("The Azure CLI is not signed in. Run az login in a terminal, then try again.")},
        {"other failure", "echo '" + StdoutToken + "'\necho 'ERROR: AADSTS700082: The refresh token has expired " + StdoutToken
                              + " due to inactivity.' >&2\necho 'second line' >&2\nexit 2\n",
         QStringLiteral("The Azure CLI could not give a token: ERROR: AADSTS700082: The refresh token has expired *** due to "
                        "inactivity.")},
        {"silent failure", "exit 3\n", QStringLiteral("The Azure CLI could not give a token and did not say why.")},
        {"unreadable answer", "echo 'not json " + StdoutToken + "'\n",
         QStringLiteral("The Azure CLI gave an answer that could not be read.")},
        {"answer without a token", "echo '{\"expires_on\":1893456000}'\n",
         QStringLiteral("The Azure CLI gave an answer that could not be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAz(c.Script);
        AzureCliCredential credential(std::chrono::seconds(30));
        try {
            credential.GetToken({{SqlScope}, std::nullopt}, {});
            ADD_FAILURE() << "no error";
        } catch (const AzureCliError& error) {
            EXPECT_EQ(error.Message(), c.Message);
            EXPECT_FALSE(error.Message().contains(QString::fromStdString(StdoutToken)));
        }
    }
}

TEST_F(AzStandIn, a_missing_az_is_named_as_not_installed)
{
    QTemporaryDir empty;
    const ScopedEnv path("PATH", empty.path().toStdString());
    AzureCliCredential credential;
    try {
        credential.GetToken({{SqlScope}, std::nullopt}, {});
        FAIL() << "no error";
    } catch (const AzureCliError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The Azure CLI (az) is not installed, or not on the PATH. Install it and "
                                                  "run az login, then try again."));
    }
}

TEST_F(AzStandIn, a_time_out_or_a_stop_ends_az_and_everything_it_started)
{
    const std::string hanging = "echo $$ > \"$DIR/self\"\n/bin/sleep 60 &\necho $! > \"$DIR/child\"\nwait\n";
    {
        SCOPED_TRACE("time-out");
        WriteAz(hanging);
        AzureCliCredential credential(std::chrono::seconds(1));
        try {
            credential.GetToken({{SqlScope}, std::nullopt}, {});
            FAIL() << "no error";
        } catch (const AzureCliError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("The Azure CLI did not give a token within 1 second."));
        }
        ASSERT_GT(PidIn(QStringLiteral("self")), 0);
        ASSERT_GT(PidIn(QStringLiteral("child")), 0);
        EXPECT_TRUE(BecomesGone(PidIn(QStringLiteral("self"))));
        EXPECT_TRUE(BecomesGone(PidIn(QStringLiteral("child"))));
    }
    {
        SCOPED_TRACE("stop");
        QFile::remove(Folder() + QStringLiteral("/self"));
        QFile::remove(Folder() + QStringLiteral("/child"));
        AzureCliCredential credential(std::chrono::seconds(60));
        std::stop_source stop;
        auto asking = std::async(std::launch::async, [&]() { return credential.GetToken({{SqlScope}, std::nullopt}, stop.get_token()); });
        for (int i = 0; i < 500 && PidIn(QStringLiteral("child")) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
        ASSERT_EQ(asking.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_THROW(asking.get(), OperationCanceled);
        EXPECT_TRUE(BecomesGone(PidIn(QStringLiteral("self"))));
        EXPECT_TRUE(BecomesGone(PidIn(QStringLiteral("child"))));
    }
}

TEST_F(AzStandIn, scopes_and_tenants_that_are_not_plain_never_reach_the_command_line)
{
    WriteAz("printf '%s\\n' \"$@\" > \"$DIR/args\"\necho '{\"accessToken\":\"t\",\"expires_on\":1893456000}'\n");
    AzureCliCredential credential;
    const TokenAsk asks[] = {
        {{SqlScope}, QStringLiteral("--debug")},
        {{SqlScope}, QStringLiteral("a;b")},
        {{QStringLiteral("--query accessToken")}, std::nullopt},
        {{QStringLiteral("https://x/.default"), QStringLiteral("https://y/.default")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const TokenAsk& ask : asks) {
        SCOPED_TRACE(ask.Scopes.join(QLatin1Char(',')).toStdString());
        EXPECT_THROW(credential.GetToken(ask, {}), ArgumentError);
    }
    EXPECT_TRUE(ArgumentsGiven().isEmpty());
}

TEST(AzureCli, the_real_az_without_a_sign_in_says_to_run_az_login)
{
    if (QStandardPaths::findExecutable(QStringLiteral("az")).isEmpty())
        GTEST_SKIP() << "az is not installed";
    QTemporaryDir home;
    const ScopedEnv homeEnv("HOME", home.path().toStdString());
    const ScopedEnv config("AZURE_CONFIG_DIR", (home.path() + QStringLiteral("/.azure")).toStdString());
    const ScopedEnv telemetry("AZURE_CORE_COLLECT_TELEMETRY", "0");
    AzureCliCredential credential(std::chrono::seconds(120));
    try {
        credential.GetToken({{SqlScope}, std::nullopt}, {});
        FAIL() << "no error";
    } catch (const AzureCliError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The Azure CLI is not signed in. Run az login in a terminal, then try again."));
    }
}
