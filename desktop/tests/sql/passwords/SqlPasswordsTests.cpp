#include "core/Identity/OsSecretStore.h"
#include "core/Identity/SecureStoreUnavailableException.h"
#include "foundation/ArgumentError.h"
#include "platform/keyring/SecretItem.h"
#include "sql/SqlPasswordNotRememberedError.h"
#include "sql/SqlPasswords.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/secrets/KeyringItemFixture.h"

#include <gtest/gtest.h>

#include <QHash>

#include <functional>
#include <thread>
#include <utility>

using namespace Quillfen;
using namespace Quillfen::Sql;
using Quillfen::Core::Identity::OsSecretStore;
using Quillfen::Testing::ScopedEnv;

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// A new SqlPasswords over a new store stands for the next run.
class SqlPasswordsTest : public Quillfen::Testing::KeyringItemFixture {
protected:
    static std::shared_ptr<OsSecretStore> NewStore() { return std::make_shared<OsSecretStore>(Settings()); }
};

TEST_F(SqlPasswordsTest, names_entries_by_trimmed_lower_case_server_and_login)
{
    struct Case {
        const char* server;
        const char* login;
        const char* key;
    };
    const Case cases[] = {
        {"SQL01", "Sa", "sql-login|sql01|sa"},
        {" sql01 ", "SA\t", "sql-login|sql01|sa"},
        {"Tcp:Server.Database.Windows.Net,1433", "App_User", "sql-login|tcp:server.database.windows.net,1433|app_user"},
        {"S\u00c9RVER\\INST", "\u00c5sa", "sql-login|s\u00e9rver\\inst|\u00e5sa"},
        {"a b", " c d ", "sql-login|a b|c d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SqlPasswords::Key(Text(c.server), Text(c.login)), Text(c.key));
    }
}

TEST_F(SqlPasswordsTest, refuses_a_blank_server_or_login_in_every_operation)
{
    struct Case {
        QString server;
        QString login;
        const char* parameter;
    };
    const Case cases[] = {
        {QString(), Text("sa"), "Server"},
        {Text(""), Text("sa"), "Server"},
        {Text(" \t "), Text("sa"), "Server"},
        {Text("sql01"), QString(), "UserName"},
        {Text("sql01"), Text("   "), "UserName"},
        {Text(" "), Text(" "), "Server"},
    };
    SqlPasswords passwords(NewStore());
    const std::function<void(const Case&)> operations[] = {
        [](const Case& c) { SqlPasswords::Key(c.server, c.login); },
        [&](const Case& c) { passwords.Get(c.server, c.login); },
        [&](const Case& c) { passwords.Set(c.server, c.login, Text("p"), true); },
        [&](const Case& c) { passwords.Forget(c.server, c.login); },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        for (const auto& operation : operations) {
            try {
                operation(c);
                ADD_FAILURE() << "a blank name was taken";
            } catch (const ArgumentError& error) {
                EXPECT_EQ(error.ParameterName(), Text(c.parameter));
            }
        }
    }
    EXPECT_TRUE(raw_.Read().isEmpty());
}

TEST_F(SqlPasswordsTest, finds_a_password_under_another_spelling_of_server_and_login)
{
    SqlPasswords passwords(NewStore());
    passwords.Set(Text("SQL01"), Text("Sa"), Text("pw"), false);
    EXPECT_EQ(passwords.Get(Text("sql01 "), Text("SA")), Text("pw"));
    EXPECT_EQ(passwords.Get(Text("sql02"), Text("sa")), std::nullopt);
    EXPECT_TRUE(raw_.Read().isEmpty()) << "a password not to be remembered reached the store";
}

TEST_F(SqlPasswordsTest, a_remembered_password_serves_the_next_run_and_is_then_cached)
{
    SqlPasswords(NewStore()).Set(Text("sql01"), Text("sa"), Text("remembered"), true);

    SqlPasswords nextRun(NewStore());
    EXPECT_EQ(nextRun.Get(Text("SQL01"), Text("sa")), Text("remembered"));
    // Gone from the store, still known to this run.
    raw_.Clear();
    EXPECT_EQ(nextRun.Get(Text("sql01"), Text("sa")), Text("remembered"));
    EXPECT_EQ(SqlPasswords(NewStore()).Get(Text("sql01"), Text("sa")), std::nullopt);
}

TEST_F(SqlPasswordsTest, a_password_not_to_be_remembered_removes_the_remembered_one)
{
    SqlPasswords(NewStore()).Set(Text("sql01"), Text("sa"), Text("old"), true);
    SqlPasswords(NewStore()).Set(Text("sql01"), Text("other"), Text("kept"), true);

    SqlPasswords thisRun(NewStore());
    thisRun.Set(Text("sql01"), Text("sa"), Text("new"), false);
    EXPECT_EQ(thisRun.Get(Text("sql01"), Text("sa")), Text("new"));

    SqlPasswords nextRun(NewStore());
    EXPECT_EQ(nextRun.Get(Text("sql01"), Text("sa")), std::nullopt);
    EXPECT_EQ(nextRun.Get(Text("sql01"), Text("other")), Text("kept"));
}

TEST_F(SqlPasswordsTest, forgets_a_password_in_memory_and_in_the_store)
{
    SqlPasswords passwords(NewStore());
    passwords.Set(Text("sql01"), Text("sa"), Text("pw"), true);
    passwords.Forget(Text(" SQL01"), Text("Sa "));
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), std::nullopt);
    EXPECT_EQ(SqlPasswords(NewStore()).Get(Text("sql01"), Text("sa")), std::nullopt);
    EXPECT_NO_THROW(passwords.Forget(Text("never"), Text("set")));
}

TEST_F(SqlPasswordsTest, takes_a_password_of_blanks_but_not_an_empty_one)
{
    SqlPasswords passwords(NewStore());
    for (const QString& empty : {QString(), Text("")}) {
        try {
            passwords.Set(Text("sql01"), Text("sa"), empty, true);
            ADD_FAILURE() << "an empty password was kept";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.ParameterName(), Text("Password"));
        }
    }
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), std::nullopt);
    EXPECT_TRUE(raw_.Read().isEmpty());

    passwords.Set(Text("sql01"), Text("sa"), Text("  "), true);
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), Text("  "));
    EXPECT_EQ(SqlPasswords(NewStore()).Get(Text("sql01"), Text("sa")), Text("  "));
}

TEST_F(SqlPasswordsTest, keeps_the_password_for_the_run_when_the_store_cannot_remember_it)
{
    const ScopedEnv elsewhere("SECRET_SERVICE_BUS_NAME", "com.quillfen.tests.NobodyOwnsThisName");
    SqlPasswords passwords(NewStore());
    try {
        passwords.Set(Text("sql01"), Text("sa"), Text("pw"), true);
        ADD_FAILURE() << "remembering without a keyring was reported as done";
    } catch (const SqlPasswordNotRememberedError& error) {
        EXPECT_EQ(error.Message(),
                  Text("Quillfen keeps the password until it closes, but cannot remember it: the system's secure "
                       "store cannot be reached. On Linux, install and unlock a keyring such as gnome-keyring."));
        EXPECT_NE(dynamic_cast<const InvalidOperationError*>(&error), nullptr);
        EXPECT_THROW(std::rethrow_exception(error.Inner()), Core::Identity::SecureStoreUnavailableException);
    }
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), Text("pw"));
    EXPECT_NO_THROW(passwords.Set(Text("sql01"), Text("sa"), Text("pw2"), false));
    EXPECT_NO_THROW(passwords.Forget(Text("sql01"), Text("sa")));
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), std::nullopt);
}

// Stands in for the keyring where a test must act in the middle of a store call.
class InterruptedStore final : public Core::Identity::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) override
    {
        if (duringGet)
            std::exchange(duringGet, nullptr)();
        const auto found = values.constFind(name);
        const std::optional<QString> value = found == values.cend() ? std::nullopt : std::optional<QString>(*found);
        if (afterRead)
            std::exchange(afterRead, nullptr)();
        return value;
    }
    void Set(const QString& name, const QString& value) override { values.insert(name, value); }
    bool Remove(const QString& name) override { return values.remove(name) > 0; }

    // Runs before the store looks the name up.
    std::function<void()> duringGet;
    // Runs once the store has looked the name up, before it answers.
    std::function<void()> afterRead;
    QHash<QString, QString> values;
};

TEST_F(SqlPasswordsTest, a_password_typed_while_the_store_is_read_is_not_replaced_by_the_stored_one)
{
    auto store = std::make_shared<InterruptedStore>();
    store->values.insert(Text("sql-login|sql01|sa"), Text("stored"));
    SqlPasswords passwords(store);
    store->duringGet = [&] { passwords.Set(Text("sql01"), Text("sa"), Text("typed"), true); };

    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), Text("typed"));
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), Text("typed"));
    EXPECT_EQ(store->values.value(Text("sql-login|sql01|sa")), Text("typed"));
}

TEST_F(SqlPasswordsTest, a_password_forgotten_while_the_store_is_read_is_not_kept_for_the_run)
{
    auto store = std::make_shared<InterruptedStore>();
    store->values.insert(Text("sql-login|sql01|sa"), Text("stored"));
    SqlPasswords passwords(store);
    // The keyring has already read the password when the user forgets it.
    store->afterRead = [&] { passwords.Forget(Text("sql01"), Text("sa")); };

    passwords.Get(Text("sql01"), Text("sa"));
    EXPECT_FALSE(store->values.contains(Text("sql-login|sql01|sa")));
    EXPECT_EQ(passwords.Get(Text("sql01"), Text("sa")), std::nullopt);
}

TEST_F(SqlPasswordsTest, threads_keeping_different_logins_at_once_lose_none)
{
    constexpr int threads = 4;
    constexpr int perThread = 10;
    SqlPasswords passwords(NewStore());
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&passwords, t] {
                for (int i = 0; i < perThread; ++i) {
                    const QString login = QStringLiteral("user%1_%2").arg(t).arg(i);
                    passwords.Set(Text("sql01"), login, login + Text("-pw"), i % 3 == 0);
                    passwords.Get(Text("SQL01"), login);
                }
            });
        }
    }
    SqlPasswords nextRun(NewStore());
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const QString login = QStringLiteral("user%1_%2").arg(t).arg(i);
            EXPECT_EQ(passwords.Get(Text("sql01"), login), login + Text("-pw"));
            EXPECT_EQ(nextRun.Get(Text("sql01"), login),
                      i % 3 == 0 ? std::optional<QString>(login + Text("-pw")) : std::nullopt);
        }
    }
}

}
