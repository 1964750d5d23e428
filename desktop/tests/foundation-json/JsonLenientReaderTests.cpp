#include "foundation/JsonLenientReader.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;
using Json = nlohmann::ordered_json;

TEST(JsonLenientReader, accepts_comments_and_trailing_commas)
{
    const QByteArray text = "// a project\n{\n  /* the list */ \"a\": [1, 2,],\n  \"b\": {\"c\": \"d\",}, // done\n}\n";
    const JsonLenientReader::Document document = JsonLenientReader::Parse(text);
    EXPECT_EQ(document.Value, Json::parse(R"({"a":[1,2],"b":{"c":"d"}})"));
    EXPECT_EQ(document.Positions.value(QStringLiteral("$.a[1]")).Line, 3);
    EXPECT_EQ(document.Positions.value(QStringLiteral("$.a[1]")).Column, 27);
    EXPECT_EQ(document.Positions.value(QStringLiteral("$.b.c")).Line, 4);
}

TEST(JsonLenientReader, keeps_member_order_and_number_kinds)
{
    const auto document = JsonLenientReader::Parse(R"({"z": 1, "a": 2.0, "m": 1e2, "big": 18446744073709551615, "s": "\u00e9\ud83d\ude00"})");
    const Json& value = document.Value;
    EXPECT_EQ(value.begin().key(), "z");
    EXPECT_TRUE(value["z"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
    EXPECT_TRUE(value["m"].is_number_float());
    EXPECT_TRUE(value["big"].is_number_unsigned());
    EXPECT_EQ(value["s"].get<std::string>(), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonLenientReader, reports_the_place_and_path_of_a_fault)
{
    struct Case {
        QByteArray text;
        int line;
        int column;
        QString path;
    };
    const Case cases[] = {
        {"hello", 1, 1, QStringLiteral("$")},
        {"", 1, 1, QStringLiteral("$")},
        {"{\n  \"databases\": [\n    {\"server\": , \"database\": \"d\"}\n  ]\n}", 3, 16,
         QStringLiteral("$.databases[0].server")},
        {"{\"a\": [1, 2 3]}", 1, 13, QStringLiteral("$.a")},
        {"{\"a\": 1} x", 1, 10, QStringLiteral("$")},
        {"{\"a\" 1}", 1, 6, QStringLiteral("$.a")},
        {"{\"a b\": tru}", 1, 9, QStringLiteral("$['a b']")},
        {"[1, /* open", 1, 12, QStringLiteral("$")},
        {"[,]", 1, 2, QStringLiteral("$[0]")},
        {"{\"a\": \"x\ny\"}", 1, 9, QStringLiteral("$.a")},
        {"{\"a\": 01}", 1, 8, QStringLiteral("$")},
        {QByteArray(200, '['), 1, 65, QStringLiteral("$[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
                                                     "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]"
                                                     "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(60).toStdString());
        try {
            JsonLenientReader::Parse(c.text);
            ADD_FAILURE() << "no error";
        } catch (const JsonLenientError& error) {
            EXPECT_EQ(error.Line(), c.line);
            EXPECT_EQ(error.Column(), c.column);
            EXPECT_EQ(error.Path(), c.path);
        }
    }
}
