#include "platform/keyring/KeyringError.h"
#include "platform/keyring/SecretItem.h"

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen::Keyring;
using Quillfen::Testing::ScopedEnv;

namespace {

// Items of these tests carry the test's own name as an attribute, so that no test
// meets another's item, and everything is removed again afterwards.
class SecretItemTest : public ::testing::Test {
protected:
    static SecretItemSettings SettingsFor(const QString& tag)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return SecretItemSettings{
            QStringLiteral("com.quillfen.tests.keyring"),
            QStringLiteral("default"),
            QStringLiteral("Quillfen keyring test"),
            {{QStringLiteral("Test"), QString::fromUtf8(info->name())}, {QStringLiteral("Tag"), tag}}};
    }

    void TearDown() override
    {
        for (const QString& tag : {QStringLiteral("a"), QStringLiteral("b")}) {
            try {
                SecretItem(SettingsFor(tag)).Clear();
            } catch (const KeyringError&) {
            }
        }
    }
};

TEST_F(SecretItemTest, reads_nothing_where_no_item_was_written)
{
    SecretItem item(SettingsFor(QStringLiteral("a")));
    EXPECT_TRUE(item.Read().isEmpty());
    EXPECT_FALSE(item.Clear());
}

TEST_F(SecretItemTest, gives_back_the_bytes_it_wrote)
{
    const QList<QByteArray> cases = {
        QByteArray("{\"sql-login|sql01|sa\":\"p\\u00e4ss w\\\"rd\"}"),
        QStringLiteral("caf\u00e9 \U0001F511 \u65e5\u672c").toUtf8(),
        QByteArray(1, 'x'),
        QByteArray(20000, 'z'),
    };
    SecretItem item(SettingsFor(QStringLiteral("a")));
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        item.Write(bytes);
        EXPECT_EQ(item.Read(), bytes);
        // A fresh connection sees the same item, so nothing was only cached.
        EXPECT_EQ(SecretItem(SettingsFor(QStringLiteral("a"))).Read(), bytes);
    }
}

TEST_F(SecretItemTest, replaces_the_one_item_rather_than_adding_another)
{
    SecretItem item(SettingsFor(QStringLiteral("a")));
    item.Write("first");
    item.Write("second");
    EXPECT_EQ(item.Read(), QByteArray("second"));
    EXPECT_TRUE(item.Clear());
    EXPECT_TRUE(item.Read().isEmpty());
    EXPECT_FALSE(item.Clear());
}

TEST_F(SecretItemTest, keeps_items_with_other_attributes_apart)
{
    SecretItem first(SettingsFor(QStringLiteral("a")));
    SecretItem second(SettingsFor(QStringLiteral("b")));
    first.Write("one");
    second.Write("two");
    EXPECT_TRUE(first.Clear());
    EXPECT_TRUE(first.Read().isEmpty());
    EXPECT_EQ(second.Read(), QByteArray("two"));
}

TEST_F(SecretItemTest, does_not_take_another_schemas_item_with_the_same_attributes)
{
    SecretItemSettings other = SettingsFor(QStringLiteral("a"));
    other.Schema = QStringLiteral("com.quillfen.tests.other");
    SecretItem foreign(other);
    foreign.Write("not ours");
    SecretItem ours(SettingsFor(QStringLiteral("a")));
    EXPECT_TRUE(ours.Read().isEmpty());
    EXPECT_FALSE(ours.Clear());
    EXPECT_EQ(foreign.Read(), QByteArray("not ours"));
    EXPECT_TRUE(foreign.Clear());
}

TEST_F(SecretItemTest, works_from_several_threads_at_once)
{
    constexpr int rounds = 10;
    auto work = [](const SecretItemSettings& settings, QByteArray* last) {
        SecretItem item(settings);
        for (int i = 0; i < rounds; ++i) {
            const QByteArray bytes = settings.Attributes.last().second.toUtf8() + QByteArray::number(i);
            item.Write(bytes);
            *last = item.Read();
        }
    };
    QByteArray lastA;
    QByteArray lastB;
    {
        std::jthread a(work, SettingsFor(QStringLiteral("a")), &lastA);
        std::jthread b(work, SettingsFor(QStringLiteral("b")), &lastB);
    }
    EXPECT_EQ(lastA, QByteArray("a9"));
    EXPECT_EQ(lastB, QByteArray("b9"));
    EXPECT_EQ(SecretItem(SettingsFor(QStringLiteral("a"))).Read(), QByteArray("a9"));
}

TEST_F(SecretItemTest, reports_a_secret_service_that_cannot_be_reached)
{
    // libsecret looks for the service under this name when it is set.
    const ScopedEnv elsewhere("SECRET_SERVICE_BUS_NAME", "com.quillfen.tests.NobodyOwnsThisName");
    try {
        SecretItem item(SettingsFor(QStringLiteral("a")));
        FAIL() << "an unreachable service was taken for a working one";
    } catch (const KeyringError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("The Secret Service could not be reached: ")))
            << error.what();
    }
}

TEST_F(SecretItemTest, reports_a_write_to_a_collection_that_does_not_exist)
{
    SecretItemSettings settings = SettingsFor(QStringLiteral("a"));
    settings.Collection = QStringLiteral("/org/freedesktop/secrets/collection/quillfen_no_such_collection");
    SecretItem item(settings);
    EXPECT_THROW(item.Write("lost"), KeyringError);
    EXPECT_TRUE(item.Read().isEmpty());
}

}
