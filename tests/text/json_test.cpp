#include "text/json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace moricca::text {
namespace {

using Json = nlohmann::ordered_json;

std::string nested(std::size_t levels, std::string_view inner = "") {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(ParseJson, BuildsWhatTheLibrarysReaderBuilds) {
    const std::vector<std::string> documents = {
        "null",
        "true",
        "-12",
        "18446744073709551615",
        "1.5e3",
        "\"\\u3042\\n\"",
        "[]",
        "{}",
        R"({"b": [1, {"c": null}, []], "a": {"x": "y", "z": [false]}})",
        // A repeated key keeps its first place with the later value, also past the
        // member count at which keys are looked up in an index.
        R"({"k": 1, "a": 2, "k": 3})",
        "{" +
            [] {
                std::string members;
                for (int i = 0; i < 40; ++i)
                    members += "\"m" + std::to_string(i % 25) + "\": " + std::to_string(i) + ",";
                return members;
            }() +
            "\"last\": [] }",
        "\xEF\xBB\xBF{\"bom\": 1}",
    };
    for (const auto& text : documents) {
        SCOPED_TRACE(text);
        Json ours = parse_json(text);
        Json theirs = Json::parse(text);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ours.dump(), theirs.dump());
    }
}

TEST(ParseJson, WideObjectsKeepTheirOrder) {
    std::string text = "{";
    for (int i = 0; i < 100'000; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":\"again\"}";
    Json value = parse_json(text);
    ASSERT_EQ(value.size(), 100'000u);
    auto it = value.begin();
    std::advance(it, 7);
    EXPECT_EQ(it.key(), "k7");
    EXPECT_EQ(it.value(), "again");
    EXPECT_EQ((--value.end()).key(), "k99999");
}

TEST(ParseJson, NestingIsLimited) {
    EXPECT_NO_THROW(parse_json(nested(MAX_JSON_DEPTH, "1")));
    EXPECT_NO_THROW(parse_json(nested(MAX_JSON_DEPTH - 1, "{\"a\": 1}")));
    EXPECT_THROW(parse_json(nested(MAX_JSON_DEPTH + 1)), JsonDepthError);
    EXPECT_THROW(parse_json(nested(MAX_JSON_DEPTH, "{}")), JsonDepthError);
    // Deep enough to overflow the stack of anything that walks the value recursively.
    try {
        parse_json("{\"a\": " + nested(100'000) + "}");
        FAIL();
    } catch (const JsonDepthError& e) {
        EXPECT_EQ(e.limit(), MAX_JSON_DEPTH);
    }
    EXPECT_THROW(parse_json(nested(4, "1"), 3), JsonDepthError);
    EXPECT_NO_THROW(parse_json(nested(3, "1"), 3));
}

TEST(ParseJson, SyntaxErrorsGiveThePositionAndQuoteNothing) {
    struct Case {
        std::string text;
        std::size_t byte;
    };
    const std::string secret = "sk-SECRET-0123456789";
    const std::vector<Case> cases = {
        {"{\"a\": }", 7},
        {"", 1},
        {"[1,]", 4},
        {"{\"a\": 1} x", 10},
        {"\"" + secret + std::string(3 << 20, 'x'), (3u << 20) + secret.size() + 2},
        {"[1e999]", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            parse_json(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const nlohmann::json::parse_error& e) {
            EXPECT_EQ(e.byte, c.byte);
            EXPECT_LT(std::string(e.what()).size(), 200u);
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos);
        }
    }
}

TEST(JsonBuilder, BuildsOneValueFromEventsWithinItsDepth) {
    JsonBuilder builder(2);
    std::string key = "k";
    std::string text = "v";
    EXPECT_TRUE(builder.start_object());
    EXPECT_TRUE(builder.key(key));
    EXPECT_TRUE(builder.start_array());
    EXPECT_TRUE(builder.string(text));
    EXPECT_TRUE(builder.end_array());
    EXPECT_FALSE(builder.done());
    EXPECT_TRUE(builder.end_object());
    ASSERT_TRUE(builder.done());
    EXPECT_FALSE(builder.too_deep());
    EXPECT_EQ(builder.take().dump(), R"({"k":["v"]})");

    JsonBuilder shallow(2);
    EXPECT_TRUE(shallow.start_array());
    EXPECT_TRUE(shallow.start_array());
    EXPECT_FALSE(shallow.start_object());
    EXPECT_TRUE(shallow.too_deep());
}

}  // namespace
}  // namespace moricca::text
