#include "core/Diagnostics/SecretScrubber.h"

#include "foundation/ArgumentError.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using Quillfen::Core::Diagnostics::SecretScrubber;

namespace {

struct ScrubCase {
    const char* what;
    QString input;
    QString expected;
};

void ExpectScrubbed(const ScrubCase& c)
{
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SecretScrubber::Scrub(c.input), c.expected);
}

}

TEST(SecretScrubber, masks_authorization_values_and_bearer_tokens)
{
    const ScrubCase cases[] = {
        {"header with bearer value", QStringLiteral("Authorization: Bearer abc.def-ghi next"),
         QStringLiteral("Authorization: *** next")},
        {"basic scheme assigned with =", QStringLiteral("authorization = Basic dXNlcjpwYXNz, next"),
         QStringLiteral("authorization = ***, next")},
        {"bare value up to ;", QStringLiteral("Authorization=xyz;rest"), QStringLiteral("Authorization=***;rest")},
        {"word inside another word", QStringLiteral("PreAuthorization: x"), QStringLiteral("PreAuthorization: x")},
        {"bearer respelled with one space", QStringLiteral("sent bearer \t abc123+/~_.-==  ok"),
         QStringLiteral("sent Bearer ***  ok")},
        {"bearer in capitals", QStringLiteral("BEARER Tok"), QStringLiteral("Bearer ***")},
        {"bearer without a value", QStringLiteral("Bearer , x"), QStringLiteral("Bearer , x")},
    };
    for (const ScrubCase& c : cases)
        ExpectScrubbed(c);
}

TEST(SecretScrubber, masks_web_tokens_only_in_their_compact_form)
{
    const ScrubCase cases[] = {
        {"three parts", QStringLiteral("id eyJhbGciOi.eyJzdWIiOi.sig-nat_ure end"), QStringLiteral("id *** end")},
        {"empty third part", QStringLiteral("eyJhbGciOi.eyJzdWIiOi."), QStringLiteral("***")},
        {"first part too short", QStringLiteral("eyJabcd.eyJzdWIiOi.sig"), QStringLiteral("eyJabcd.eyJzdWIiOi.sig")},
        {"second part too short", QStringLiteral("eyJhbGciOi.abcd.sig"), QStringLiteral("eyJhbGciOi.abcd.sig")},
        {"capital EYJ", QStringLiteral("EYJhbGciOi.eyJzdWIiOi.sig"), QStringLiteral("EYJhbGciOi.eyJzdWIiOi.sig")},
        {"not at a word boundary", QStringLiteral("xeyJhbGciOi.eyJzdWIiOi.sig"), QStringLiteral("xeyJhbGciOi.eyJzdWIiOi.sig")},
    };
    for (const ScrubCase& c : cases)
        ExpectScrubbed(c);
}

TEST(SecretScrubber, masks_the_password_of_an_address_and_keeps_the_rest)
{
    const ScrubCase cases[] = {
        {"https", QStringLiteral("https://user:p4ss@host.example/path?q=1"),
         QStringLiteral("https://user:***@host.example/path?q=1")},
        {"other scheme", QStringLiteral("see sqlserver://admin:S3c#r:t@db:1433 now"),
         QStringLiteral("see sqlserver://admin:***@db:1433 now")},
        {"port but no user", QStringLiteral("https://host.example:443/x@y"), QStringLiteral("https://host.example:443/x@y")},
    };
    for (const ScrubCase& c : cases)
        ExpectScrubbed(c);
}

TEST(SecretScrubber, masks_string_values_of_secret_named_json_members)
{
    const ScrubCase cases[] = {
        {"refresh token beside a number",
         QStringLiteral(R"({"refresh_token" : "abc\"def", "expires_in": 3600})"),
         QStringLiteral(R"({"refresh_token":"***", "expires_in": 3600})")},
        {"capital name kept", QStringLiteral(R"({"Password":"x"})"), QStringLiteral(R"({"Password":"***"})")},
        {"value member", QStringLiteral(R"({"value": "row"})"), QStringLiteral(R"({"value":"***"})")},
        {"every listed name",
         QStringLiteral(R"(["pwd":"a","secret":"a","clientSecret":"a","client_secret":"a","token":"a",)"
                        R"("accessToken":"a","access_token":"a","refreshToken":"a","id_token":"a","APIKEY":"a",)"
                        R"("api_key":"a"])"),
         QStringLiteral(R"(["pwd":"***","secret":"***","clientSecret":"***","client_secret":"***","token":"***",)"
                        R"("accessToken":"***","access_token":"***","refreshToken":"***","id_token":"***",)"
                        R"("APIKEY":"***","api_key":"***"])")},
        {"values that are not strings", QStringLiteral(R"({"token": null, "secret": 5, "pwd": {"a": 1}, "value": [1]})"),
         QStringLiteral(R"({"token": null, "secret": 5, "pwd": {"a": 1}, "value": [1]})")},
        {"name that only ends in a listed word", QStringLiteral(R"({"mytoken":"x"})"), QStringLiteral(R"({"mytoken":"x"})")},
    };
    for (const ScrubCase& c : cases)
        ExpectScrubbed(c);
}

TEST(SecretScrubber, masks_secret_named_key_value_pairs)
{
    const ScrubCase cases[] = {
        {"connection string password",
         QStringLiteral("Server=tcp:db,1433;User ID=sa;Password=Secr3t!;Encrypt=True"),
         QStringLiteral("Server=tcp:db,1433;User ID=sa;Password=***;Encrypt=True")},
        {"quoted pwd with spaces", QStringLiteral("pwd = 'a b;c' ;x=1"), QStringLiteral("pwd = *** ;x=1")},
        {"account key without a space", QStringLiteral(R"(AccountKey="abc==";AccountName=x)"),
         QStringLiteral("AccountKey=***;AccountName=x")},
        {"account key with a space", QStringLiteral("Account Key=abc"), QStringLiteral("Account Key=***")},
        {"shared access signature and sig",
         QStringLiteral("SharedAccessSignature=sv=2020&sig=abc%2B"),
         QStringLiteral("SharedAccessSignature=***&sig=***")},
        {"code of a query string", QStringLiteral("https://x/cb?code=abc123&state=9"),
         QStringLiteral("https://x/cb?code=***&state=9")},
        {"two-word keys", QStringLiteral("client secret = s1, access token=t2 refresh_token=t3 api key=k"),
         QStringLiteral("client secret = ***, access token=*** refresh_token=*** api key=***")},
        {"empty value", QStringLiteral("Password=;Server=x"), QStringLiteral("Password=;Server=x")},
        {"key that only ends in a listed word", QStringLiteral("mytoken=abc; xcode=1"),
         QStringLiteral("mytoken=abc; xcode=1")},
    };
    for (const ScrubCase& c : cases)
        ExpectScrubbed(c);
}

TEST(SecretScrubber, masks_row_values_quoted_by_sql_server)
{
    const ScrubCase cases[] = {
        {"duplicate key",
         QStringLiteral("Cannot insert duplicate key in object 'dbo.T'. The duplicate key value is (42)."),
         QStringLiteral("Cannot insert duplicate key in object 'dbo.T'. The duplicate key value is (...).")},
        {"two duplicate keys on two lines",
         QStringLiteral("The duplicate key value is (1).\r\nmiddle\nThe duplicate key value is (2). tail"),
         QStringLiteral("The duplicate key value is (...). tail")},
        {"truncated value",
         QStringLiteral("would be truncated in table 'db.dbo.T', column 'C'. Truncated value: 'abc'."),
         QStringLiteral("would be truncated in table 'db.dbo.T', column 'C'. Truncated value: '...'.")},
        {"converted value keeps the type",
         QStringLiteral("Conversion failed when converting the nvarchar value 'row\nvalue' to data type int."),
         QStringLiteral("Conversion failed when converting the nvarchar value '...' to data type int.")},
        {"phrase without its closing text", QStringLiteral("The duplicate key value is (42"),
         QStringLiteral("The duplicate key value is (42")},
    };
    for (const ScrubCase& c : cases)
        ExpectScrubbed(c);
}

TEST(SecretScrubber, gives_empty_text_for_nothing_and_leaves_plain_text_alone)
{
    EXPECT_EQ(SecretScrubber::Scrub(std::nullopt), QString(""));
    EXPECT_FALSE(SecretScrubber::Scrub(std::nullopt).isNull());
    EXPECT_EQ(SecretScrubber::Scrub(QString()), QString(""));
    const QString plain = QStringLiteral("Opened db1 on server (local) in 12 ms; 3 tables, caf\u00e9.\r\nNext line");
    EXPECT_EQ(SecretScrubber::Scrub(plain), plain);
}

TEST(SecretScrubber, without_sql_values_masks_row_values_but_not_secrets)
{
    const QString text =
        QStringLiteral("Password=p1; Bearer tok The duplicate key value is (7). Truncated value: 'x'.");
    EXPECT_EQ(SecretScrubber::WithoutSqlValues(text),
              QStringLiteral("Password=p1; Bearer tok The duplicate key value is (...). Truncated value: '...'."));
    EXPECT_EQ(SecretScrubber::Scrub(text),
              QStringLiteral("Password=***; Bearer *** The duplicate key value is (...). Truncated value: '...'."));
    EXPECT_EQ(SecretScrubber::WithoutSqlValues(QString()), QString());
    EXPECT_THROW(SecretScrubber::WithoutSqlValues(std::nullopt), Quillfen::ArgumentError);
}

TEST(SecretScrubber, withholds_a_text_the_engine_cannot_finish_instead_of_returning_it)
{
    // A JSON string value this long needs more backtracking room than the engine
    // allows, so the match fails part way through the text.
    const QString text = QStringLiteral("Password=hunter2 {\"token\":\"") + QString(3'000'000, QLatin1Char('a'))
        + QStringLiteral("\"} The duplicate key value is (7).");

    const QString scrubbed = SecretScrubber::Scrub(text);
    // Compared without printing: a failure must not dump megabytes of text.
    EXPECT_TRUE(scrubbed == SecretScrubber::WithheldText()) << "got " << scrubbed.size() << " characters";
    EXPECT_FALSE(scrubbed.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(SecretScrubber::WithheldText().isEmpty());
}

TEST(SecretScrubber, scrubs_the_same_from_many_threads_at_once)
{
    const QString text = QStringLiteral("Password=p; Authorization: Bearer t; {\"token\":\"v\"}");
    const QString expected = QStringLiteral("Password=***; Authorization: ***; {\"token\":\"***\"}");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (SecretScrubber::Scrub(text) != expected)
                    ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
