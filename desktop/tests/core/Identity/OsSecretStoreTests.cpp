#include "core/Identity/OsSecretStore.h"
#include "core/Identity/SecureStoreUnavailableException.h"
#include "platform/keyring/KeyringError.h"
#include "platform/keyring/SecretItem.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/secrets/KeyringItemFixture.h"

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using namespace Quillfen::Core::Identity;

using Quillfen::Testing::ScopedEnv;

namespace {

using OsSecretStoreTest = Quillfen::Testing::KeyringItemFixture;

QString Name(const char* text)
{
    return QString::fromUtf8(text);
}

TEST_F(OsSecretStoreTest, gives_back_what_was_set_and_keeps_names_apart_by_case)
{
    OsSecretStore store(Settings());
    EXPECT_EQ(store.Get(Name("sql-login|sql01|sa")), std::nullopt);

    store.Set(Name("sql-login|sql01|sa"), Name("first"));
    EXPECT_EQ(store.Get(Name("sql-login|sql01|sa")), Name("first"));
    store.Set(Name("sql-login|sql01|sa"), Name("second"));
    store.Set(Name("SQL-login|sql01|sa"), Name("other \u00e4\U0001F511"));
    store.Set(Name("assistant-key:Empty"), QString());

    EXPECT_EQ(store.Get(Name("sql-login|sql01|sa")), Name("second"));
    EXPECT_EQ(store.Get(Name("SQL-login|sql01|sa")), Name("other \u00e4\U0001F511"));
    EXPECT_EQ(store.Get(Name("assistant-key:Empty")), QString());
    EXPECT_EQ(store.Get(Name("sql-login|SQL01|sa")), std::nullopt);
}

TEST_F(OsSecretStoreTest, uses_the_programs_own_keyring_item)
{
    const Keyring::SecretItemSettings expected{
        Name("com.quillfen.secrets"),
        Name("default"),
        Name("Quillfen saved secrets"),
        {{Name("Product"), Name("Quillfen")}, {Name("Kind"), Name("Saved secrets")}},
    };
    EXPECT_EQ(OsSecretStore::DefaultSettings(), expected);
}

TEST_F(OsSecretStoreTest, labels_the_item_and_marks_it_with_its_schema)
{
    OsSecretStore(Settings()).Set(Name("a"), Name("1"));

    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray testName = Settings().Attributes.last().second.toUtf8();
    g_hash_table_insert(attributes, const_cast<char*>("Test"), const_cast<char*>(testName.constData()));
    g_hash_table_insert(attributes, const_cast<char*>("Kind"), const_cast<char*>("Saved secrets"));
    GError* error = nullptr;
    GList* items = secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_EQ(g_list_length(items), 1u);
    auto* item = static_cast<::SecretItem*>(items->data);
    gchar* label = secret_item_get_label(item);
    EXPECT_STREQ(label, "Quillfen saved secrets");
    GHashTable* stored = secret_item_get_attributes(item);
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored, "xdg:schema")), "com.quillfen.secrets");
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored, "Product")), "Quillfen");
    g_hash_table_unref(stored);
    g_free(label);
    g_list_free_full(items, g_object_unref);
}

TEST_F(OsSecretStoreTest, keeps_the_map_as_compact_json)
{
    OsSecretStore store(Settings());
    store.Set(Name("a"), Name("1"));
    store.Set(Name("b \"quoted\""), Name("line\nbreak"));

    const QByteArray bytes = raw_.Read();
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    const auto root = nlohmann::json::parse(bytes.toStdString());
    EXPECT_EQ(root, nlohmann::json({{"a", "1"}, {"b \"quoted\"", "line\nbreak"}}));
}

TEST_F(OsSecretStoreTest, removes_the_item_with_its_last_name)
{
    OsSecretStore store(Settings());
    store.Set(Name("a"), Name("1"));
    store.Set(Name("b"), Name("2"));

    EXPECT_TRUE(store.Remove(Name("a")));
    EXPECT_EQ(store.Get(Name("a")), std::nullopt);
    EXPECT_FALSE(raw_.Read().isEmpty());

    EXPECT_TRUE(store.Remove(Name("b")));
    EXPECT_TRUE(raw_.Read().isEmpty());
    EXPECT_FALSE(raw_.Clear()) << "the emptied map left an item behind";
    EXPECT_FALSE(store.Remove(Name("b")));
}

TEST_F(OsSecretStoreTest, does_not_write_when_removing_an_absent_name)
{
    // Spacing the store would never write shows that the item was left alone.
    const QByteArray handWritten("{ \"a\" :  \"1\" }");
    raw_.Write(handWritten);
    OsSecretStore store(Settings());
    EXPECT_FALSE(store.Remove(Name("b")));
    EXPECT_EQ(raw_.Read(), handWritten);
    EXPECT_EQ(store.Get(Name("a")), Name("1"));
}

TEST_F(OsSecretStoreTest, treats_a_json_null_as_an_empty_map)
{
    raw_.Write("null");
    OsSecretStore store(Settings());
    EXPECT_EQ(store.Get(Name("a")), std::nullopt);
    EXPECT_FALSE(store.Remove(Name("a")));
    store.Set(Name("a"), Name("1"));
    EXPECT_EQ(store.Get(Name("a")), Name("1"));
}

TEST_F(OsSecretStoreTest, never_overwrites_an_item_it_cannot_read)
{
    const QList<QByteArray> unreadable = {
        "hunter2 is not json",
        "{\"a\":\"hunter2\"",
        "[\"hunter2\"]",
        "\"hunter2\"",
        "{\"a\":\"hunter2\",\"b\":42}",
        "{\"a\":{\"b\":\"hunter2\"}}",
        "{\"a\":\"hunter2\xff\"}",
    };
    for (const QByteArray& bytes : unreadable) {
        SCOPED_TRACE(bytes.toStdString());
        raw_.Write(bytes);
        OsSecretStore store(Settings());

        EXPECT_EQ(store.Get(Name("a")), std::nullopt);
        EXPECT_FALSE(store.Remove(Name("a")));
        try {
            store.Set(Name("a"), Name("new"));
            ADD_FAILURE() << "Set replaced an unreadable item";
        } catch (const SecureStoreUnavailableException& error) {
            ASSERT_TRUE(error.Inner());
            try {
                std::rethrow_exception(error.Inner());
            } catch (const std::exception& cause) {
                // The cause may reach a log: it must not quote the item.
                EXPECT_FALSE(MessageOf(cause).contains(Name("hunter2"))) << cause.what();
            }
        }
        EXPECT_EQ(raw_.Read(), bytes);
    }
}

TEST_F(OsSecretStoreTest, says_why_a_secret_cannot_be_kept)
{
    const SecureStoreUnavailableException error(std::make_exception_ptr(std::runtime_error("cause")));
    EXPECT_EQ(error.Message(),
              Name("Quillfen keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, "
                   "install and unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: "
                   "open Settings and turn on \"Use az login\"."));
    EXPECT_EQ(error.TypeName(), Name("SecureStoreUnavailableException"));
    EXPECT_TRUE(error.Inner());
}

TEST_F(OsSecretStoreTest, keeps_failing_once_the_keyring_could_not_be_reached)
{
    OsSecretStore store(Settings());
    std::exception_ptr firstCause;
    {
        const ScopedEnv elsewhere("SECRET_SERVICE_BUS_NAME", "com.quillfen.tests.NobodyOwnsThisName");
        EXPECT_EQ(store.Get(Name("a")), std::nullopt);
        try {
            store.Set(Name("a"), Name("1"));
            ADD_FAILURE() << "Set succeeded without a keyring";
        } catch (const SecureStoreUnavailableException& error) {
            firstCause = error.Inner();
            EXPECT_THROW(std::rethrow_exception(firstCause), Keyring::KeyringError);
        }
    }

    // The keyring is back, but this instance keeps its first failure.
    EXPECT_FALSE(store.Remove(Name("a")));
    try {
        store.Set(Name("a"), Name("1"));
        ADD_FAILURE() << "the failed connection was tried again";
    } catch (const SecureStoreUnavailableException& error) {
        EXPECT_EQ(error.Inner(), firstCause);
    }
    EXPECT_TRUE(raw_.Read().isEmpty());

    OsSecretStore fresh(Settings());
    fresh.Set(Name("a"), Name("1"));
    EXPECT_EQ(fresh.Get(Name("a")), Name("1"));
}

TEST_F(OsSecretStoreTest, two_instances_see_each_others_changes)
{
    OsSecretStore passwords(Settings());
    OsSecretStore keys(Settings());
    passwords.Set(Name("sql-login|sql01|sa"), Name("p"));
    EXPECT_EQ(keys.Get(Name("sql-login|sql01|sa")), Name("p"));
    keys.Set(Name("assistant-key:OpenAI"), Name("k"));
    EXPECT_TRUE(passwords.Remove(Name("assistant-key:OpenAI")));
    EXPECT_EQ(keys.Get(Name("assistant-key:OpenAI")), std::nullopt);
}

TEST_F(OsSecretStoreTest, two_instances_changing_different_names_at_once_lose_nothing)
{
    constexpr int perThread = 15;
    OsSecretStore passwords(Settings());
    OsSecretStore keys(Settings());
    auto fill = [](OsSecretStore& store, const QString& prefix) {
        for (int i = 0; i < perThread; ++i)
            store.Set(prefix + QString::number(i), QString::number(i));
    };
    {
        std::jthread one(fill, std::ref(passwords), Name("sql-login|s|"));
        std::jthread two(fill, std::ref(keys), Name("assistant-key:"));
    }

    OsSecretStore reader(Settings());
    for (int i = 0; i < perThread; ++i) {
        EXPECT_EQ(reader.Get(Name("sql-login|s|") + QString::number(i)), QString::number(i));
        EXPECT_EQ(reader.Get(Name("assistant-key:") + QString::number(i)), QString::number(i));
    }
}

}
