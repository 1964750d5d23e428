#include "foundation/JsonWriter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Quillfen;
using Json = nlohmann::ordered_json;

TEST(JsonWriter, writes_members_in_their_order_with_the_chosen_layout)
{
    Json value = Json::object();
    value["zeta"] = 1;
    value["alpha"] = Json::array({true, nullptr, "x"});
    value["empty"] = Json::object();
    value["none"] = Json::array();
    value["nested"] = Json::object({{"n", -12}});

    struct Case {
        const char* what;
        JsonWriteOptions options;
        QByteArray bytes;
    };
    JsonWriteOptions crlf;
    crlf.NewLine = "\r\n";
    JsonWriteOptions compact;
    compact.Indented = false;
    JsonWriteOptions fourSpaces;
    fourSpaces.Indent = "    ";
    const Case cases[] = {
        {"two spaces, CR LF", crlf,
         "{\r\n  \"zeta\": 1,\r\n  \"alpha\": [\r\n    true,\r\n    null,\r\n    \"x\"\r\n  ],\r\n  \"empty\": {},\r\n"
         "  \"none\": [],\r\n  \"nested\": {\r\n    \"n\": -12\r\n  }\r\n}"},
        {"compact", compact, R"({"zeta":1,"alpha":[true,null,"x"],"empty":{},"none":[],"nested":{"n":-12}})"},
        {"four spaces, LF", fourSpaces,
         "{\n    \"zeta\": 1,\n    \"alpha\": [\n        true,\n        null,\n        \"x\"\n    ],\n    \"empty\": {},\n"
         "    \"none\": [],\n    \"nested\": {\n        \"n\": -12\n    }\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JsonWriter::Write(value, c.options), c.bytes);
    }
}

TEST(JsonWriter, escapes_only_what_the_chosen_rule_asks)
{
    const std::string text = "S\xC3\xA9rvi \"q\" \\ / <a&b> \x01\t\n\r\b\f \xF0\x9F\x98\x80 \xE2\x80\xA8";
    struct Case {
        JsonEscaping escaping;
        QByteArray bytes;
    };
    const Case cases[] = {
        {JsonEscaping::Minimal,
         "\"S\xC3\xA9rvi \\\"q\\\" \\\\ / <a&b> \\u0001\\t\\n\\r\\b\\f \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
        {JsonEscaping::AsciiOnly,
         "\"S\\u00E9rvi \\\"q\\\" \\\\ / \\u003Ca\\u0026b\\u003E \\u0001\\t\\n\\r\\b\\f \\uD83D\\uDE00 \\u2028\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.escaping));
        JsonWriteOptions options;
        options.Escaping = c.escaping;
        EXPECT_EQ(JsonWriter::Write(Json(text), options), c.bytes);
    }
}

TEST(JsonWriter, writes_numbers_exactly)
{
    const Json values = Json::array({Json(std::int64_t{9007199254740993}), Json(std::uint64_t{18446744073709551615u}),
                                     Json(0.1), Json(-2.5), Json(false)});
    JsonWriteOptions compact;
    compact.Indented = false;
    EXPECT_EQ(JsonWriter::Write(values, compact), QByteArray("[9007199254740993,18446744073709551615,0.1,-2.5,false]"));
}
