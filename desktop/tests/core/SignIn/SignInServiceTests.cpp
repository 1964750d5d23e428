#include "SignInFixture.h"

#include "core/Diagnostics/DiagnosticCredential.h"
#include "core/Identity/SecureStoreUnavailableException.h"
#include "core/Identity/SignInAccount.h"
#include "core/Identity/SignInRequiredException.h"

#include "foundation/IoError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"
#include "platform/entra/AuthenticationFailedError.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <future>

using namespace Quillfen;
using namespace Quillfen::Core::Identity;
using Quillfen::Core::Diagnostics::DiagnosticCredential;

namespace {

const QString SqlScope = QStringLiteral("https://database.windows.net//.default");

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const DiagnosticCredential& AsDiagnostic(const std::shared_ptr<ITokenCredential>& credential)
{
    const auto* diagnostic = dynamic_cast<const DiagnosticCredential*>(credential.get());
    if (!diagnostic)
        throw std::logic_error("not a DiagnosticCredential");
    return *diagnostic;
}

}

TEST_F(SignInTest, without_a_record_nothing_is_remembered_and_a_browser_credential_needs_a_sign_in)
{
    auto service = Service();
    EXPECT_EQ(service->GetAccount({}), std::nullopt);
    EXPECT_FALSE(service->SignOut());
    try {
        service->GetCredential(SignInMode::Browser, {});
        FAIL() << "no error";
    } catch (const SignInRequiredException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Sign in to Quillfen first."));
        EXPECT_FALSE(error.Inner());
    }
    EXPECT_EQ(LinesOf(QStringLiteral("SignIn")),
              QStringList{QStringLiteral("No remembered browser sign-in, so sign in is needed.")});
    EXPECT_TRUE(browser.Launched().empty());
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
}

TEST_F(SignInTest, the_azure_cli_route_gives_a_credential_at_once_and_touches_no_file)
{
    const std::optional<QByteArray> records[] = {std::nullopt, QByteArray("not json"),
                                                 QByteArray(R"({"username":"u","tenantId":"t"})")};
    for (const auto& record : records) {
        SCOPED_TRACE(record.value_or("(none)").toStdString());
        QFile::remove(RecordPath());
        if (record)
            WriteFile(RecordPath(), *record);
        const QDateTime before = QFileInfo(RecordPath()).lastModified();
        auto credential = Service()->GetCredential(SignInMode::AzureCli, {});
        EXPECT_EQ(AsDiagnostic(credential).Route(), QStringLiteral("az login"));
        EXPECT_EQ(QFileInfo::exists(RecordPath()), record.has_value());
        EXPECT_EQ(QFileInfo(RecordPath()).lastModified(), before);
    }
    EXPECT_TRUE(LinesOf(QStringLiteral("SignIn")).isEmpty());
    EXPECT_TRUE(browser.Launched().empty());
}

TEST_F(SignInTest, signing_in_writes_the_record_in_one_line_owner_only_and_logs_each_step)
{
    auto service = Service();
    const SignInAccount account = service->SignIn({});

    const QString tenant = QString::fromStdString(entra.SignedInAccount.TenantId);
    EXPECT_EQ(account, (SignInAccount{QStringLiteral("ada@contoso.example"), tenant}));
    const QByteArray expected = QByteArray(R"({"username":"ada@contoso.example","authority":")") + entra.HostAndPort().c_str()
        + R"(","homeAccountId":")" + (entra.SignedInAccount.ObjectId + "." + entra.SignedInAccount.TenantId).c_str()
        + R"(","tenantId":")" + tenant.toUtf8() + R"(","clientId":")" + Quillfen::Testing::Entra::EntraStandIn::ClientId
        + R"(","version":"1.0"})";
    EXPECT_EQ(LogFiles::BytesOf(RecordPath()), expected);
    EXPECT_EQ(LogFiles::ModeOf(RecordPath()), 0600u);
    EXPECT_TRUE(TemporaryFilesIn(QFileInfo(RecordPath()).path()).isEmpty());
    EXPECT_EQ(LinesOf(QStringLiteral("SignIn")),
              (QStringList{QStringLiteral("Opening the browser to sign in."), QStringLiteral("Signed in, in tenant ") + tenant + '.'}));
    EXPECT_EQ(service->GetAccount({}), account);
    ASSERT_EQ(entra.AuthorizeAsks().size(), 1u);
    EXPECT_EQ(entra.AuthorizeAsks()[0].Tenant, "organizations");
    EXPECT_EQ(entra.AuthorizeAsks()[0].Query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://management.azure.com/.default openid profile offline_access"));
    // A sign-in is always interactive, even with an account remembered.
    service->SignIn({});
    EXPECT_EQ(browser.Launched().size(), 2u);
}

TEST_F(SignInTest, a_record_without_a_tenant_is_logged_as_the_home_tenant)
{
    entra.SignedInAccount.TenantId = "  ";
    Service()->SignIn({});
    EXPECT_EQ(LinesOf(QStringLiteral("SignIn")).value(1), QStringLiteral("Signed in, in the home tenant."));
}

TEST_F(SignInTest, the_first_save_creates_the_records_folder)
{
    const QString path = PathOf(QStringLiteral("not/yet/there/account.json"));
    SignInService service(path, false, Options());
    service.SignIn({});
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(TemporaryFilesIn(QFileInfo(path).path()).isEmpty());
}

TEST_F(SignInTest, a_damaged_record_counts_as_no_sign_in_and_the_next_sign_in_replaces_it)
{
    const QByteArray damaged[] = {"", "{", "not json at all", "[]", "null", R"({"username":5})"};
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        WriteFile(RecordPath(), bytes);
        auto service = Service();
        EXPECT_EQ(service->GetAccount({}), std::nullopt);
        EXPECT_THROW(service->GetCredential(SignInMode::Browser, {}), SignInRequiredException);
        service->SignIn({});
        EXPECT_EQ(service->GetAccount({})->UserName, QStringLiteral("ada@contoso.example"));
    }
}

TEST_F(SignInTest, a_record_that_cannot_be_read_reaches_the_caller)
{
    QDir().mkpath(RecordPath());
    auto service = Service();
    EXPECT_THROW(service->GetAccount({}), IoError);
    EXPECT_THROW(service->GetCredential(SignInMode::Browser, {}), IoError);
}

TEST_F(SignInTest, a_failed_save_raises_and_leaves_no_temporary_file)
{
    // The record's path is a folder holding a file: nothing can be moved over it.
    WriteFile(RecordPath() + QStringLiteral("/keep"), "kept");
    auto service = Service();
    EXPECT_THROW(service->SignIn({}), IoError);
    EXPECT_TRUE(TemporaryFilesIn(QFileInfo(RecordPath()).path()).isEmpty());
    EXPECT_EQ(LogFiles::BytesOf(RecordPath() + QStringLiteral("/keep")), QByteArray("kept"));
}

TEST_F(SignInTest, after_signing_in_the_browser_credential_gives_logged_tokens_from_the_refresh_token)
{
    auto service = Service();
    service->SignIn({});
    auto credential = service->GetCredential(SignInMode::Browser, {});
    EXPECT_EQ(AsDiagnostic(credential).Route(), QStringLiteral("the browser sign-in"));

    const AccessToken token = credential->GetToken({{SqlScope}, std::nullopt}, {});
    EXPECT_EQ(token.Token.toStdString(), entra.LastAccessToken());
    EXPECT_EQ(entra.RefreshGrants(), 1);
    ASSERT_EQ(LinesOf(QStringLiteral("Token")).size(), 1);
    EXPECT_TRUE(LinesOf(QStringLiteral("Token"))[0].startsWith(
        QStringLiteral("Got a token for https://database.windows.net//.default in the home tenant with the browser sign-in in ")));
    const QString log = AllLogText() + QString::fromUtf8(LogFiles::BytesOf(RecordPath()));
    for (const std::string& secret : entra.IssuedSecrets())
        EXPECT_FALSE(log.contains(QString::fromStdString(secret))) << "a token reached the log or the record";
    EXPECT_EQ(browser.Launched().size(), 1u);
}

TEST_F(SignInTest, a_renewal_refused_for_interaction_is_sign_in_required_and_logged_without_a_prompt)
{
    auto service = Service();
    service->SignIn({});
    entra.RefreshError = "interaction_required";
    auto credential = service->GetCredential(SignInMode::Browser, {});
    EXPECT_THROW(credential->GetToken({{SqlScope}, QStringLiteral("other-tenant")}, {}), SignInRequiredException);
    ASSERT_EQ(LinesOf(QStringLiteral("Token")).size(), 1);
    EXPECT_TRUE(LinesOf(QStringLiteral("Token"))[0].startsWith(QStringLiteral(
        "A token for https://database.windows.net//.default in tenant other-tenant with the browser sign-in failed: ")));
    EXPECT_EQ(browser.Launched().size(), 1u);
}

TEST_F(SignInTest, signing_out_forgets_the_account_but_not_the_token_cache)
{
    auto service = Service();
    service->SignIn({});
    const QByteArray cached = cache.RawItem();
    EXPECT_TRUE(service->SignOut());
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
    EXPECT_FALSE(service->SignOut());
    EXPECT_EQ(service->GetAccount({}), std::nullopt);
    EXPECT_THROW(service->GetCredential(SignInMode::Browser, {}), SignInRequiredException);
    EXPECT_EQ(cache.RawItem(), cached);
}

TEST_F(SignInTest, a_token_cache_that_cannot_be_kept_fails_the_sign_in_as_an_unavailable_secure_store)
{
    cache.PutRawItem("damaged cache");
    try {
        Service()->SignIn({});
        FAIL() << "no error";
    } catch (const SecureStoreUnavailableException& error) {
        EXPECT_EQ(error.Message(), SecureStoreUnavailableException::FixedMessage());
        ASSERT_TRUE(error.Inner());
        EXPECT_THROW(std::rethrow_exception(error.Inner()), Entra::AuthenticationFailedError);
    }
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
}

TEST_F(SignInTest, a_refused_or_stopped_sign_in_reaches_the_caller_and_writes_no_record)
{
    {
        SCOPED_TRACE("refused");
        entra.Outcome = Quillfen::Testing::Entra::EntraStandIn::BrowserOutcome::Error;
        EXPECT_THROW(Service()->SignIn({}), Entra::AuthenticationFailedError);
        EXPECT_FALSE(QFileInfo::exists(RecordPath()));
    }
    {
        SCOPED_TRACE("stopped");
        browser.Follow = false;
        std::stop_source stop;
        auto service = Service();
        QFuture<SignInAccount> signing = service->SignInAsync(stop.get_token());
        for (int i = 0; i < 300 && browser.Launched().size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
        EXPECT_THROW(Core::Await(signing), OperationCanceled);
        EXPECT_FALSE(QFileInfo::exists(RecordPath()));
        EXPECT_TRUE(TemporaryFilesIn(QFileInfo(RecordPath()).path()).isEmpty());
    }
}

TEST_F(SignInTest, with_automatic_sign_in_allowed_a_browser_credential_signs_in_and_remembers_the_account)
{
    auto service = Service(true);
    auto credential = service->GetCredential(SignInMode::Browser, {});
    EXPECT_EQ(browser.Launched().size(), 1u);
    EXPECT_EQ(service->GetAccount({})->UserName, QStringLiteral("ada@contoso.example"));
    EXPECT_EQ(AsDiagnostic(credential).Route(), QStringLiteral("the browser sign-in"));
}

TEST_F(SignInTest, the_async_forms_give_results_and_errors_of_their_own_type)
{
    auto service = Service();
    EXPECT_EQ(Core::Await(service->GetAccountAsync({})), std::nullopt);
    EXPECT_THROW(Core::Await(service->GetCredentialAsync(SignInMode::Browser, {})), SignInRequiredException);
    const SignInAccount account = Core::Await(service->SignInAsync({}));
    EXPECT_EQ(Core::Await(service->GetAccountAsync({})), account);
}

TEST(SignInAccount, compares_both_texts_exactly_and_writes_its_text_form)
{
    const SignInAccount ada{QStringLiteral("ada@contoso.example"), QStringLiteral("Tenant-1")};
    struct Case {
        SignInAccount Other;
        bool Equal;
    };
    const Case cases[] = {
        {{QStringLiteral("ada@contoso.example"), QStringLiteral("Tenant-1")}, true},
        {{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-1")}, false},
        {{QStringLiteral("ADA@contoso.example"), QStringLiteral("Tenant-1")}, false},
        {{QStringLiteral("ada@contoso.example"), std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Other.ToString().toStdString());
        EXPECT_EQ(ada == c.Other, c.Equal);
    }
    EXPECT_EQ(ada.ToString(), QStringLiteral("SignInAccount { UserName = ada@contoso.example, TenantId = Tenant-1 }"));
    EXPECT_EQ((SignInAccount{QStringLiteral("u"), std::nullopt}).ToString(),
              QStringLiteral("SignInAccount { UserName = u, TenantId =  }"));
}
