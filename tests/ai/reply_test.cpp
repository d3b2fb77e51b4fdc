#include "ai/reply.hpp"

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <memory>
#include <random>

#include "ai/client.hpp"
#include "rules/rule_file.hpp"
#include "text/json.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {
namespace {

using Json = nlohmann::ordered_json;

std::string failure_of(std::string_view raw) {
    try {
        find_json_text(raw);
    } catch (const AiError& e) {
        return e.what();
    }
    return "(found)";
}

TEST(FindJsonText, FencedBlockAndBraceExpression) {
    struct Case {
        std::string raw;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"```json\n{\"a\": \"b\"}\n```", "{\"a\": \"b\"}"},
        {"前置き\n```json\n{\"a\": \"b\"}\n```\n後書き {\"c\": 1}", "{\"a\": \"b\"}"},
        // Unicode white space around the object: ideographic space, U+001C, NEL, VT.
        {"```json\u3000\x1c{\"a\": 1}\u0085\v```", "{\"a\": 1}"},
        // Upper-case tag or a bare fence: found by the brace expression instead.
        {"```JSON\n{\"a\": {\"b\": 1}}\n```", "{\"a\": {\"b\": 1}}"},
        {"```\n{\"a\": 1}\n```", "{\"a\": 1}"},
        // Nested two levels deep without a fence: the leftmost block nested at most one.
        {"{\"a\": {\"b\": {\"c\": 1}}}", "{\"b\": {\"c\": 1}}"},
        // The fenced capture is as short as possible: it ends at the first "}" before
        // a closing fence, even when that leaves the object unbalanced.
        {"```json\n{\"a\": \"}\"}\n```", "{\"a\": \"}\"}"},
        {"```json {\"a\": {\"b\": {\"c\": 1}}} ```", "{\"a\": {\"b\": {\"c\": 1}}}"},
        {"```json\n{\"a\": 1}\n``` ```json\n{\"b\": 2}\n```", "{\"a\": 1}"},
        {"```json\n{\"a\": 1} x ```json {\"b\": 2}```", "{\"a\": 1} x ```json {\"b\": 2}"},
        // A fence that never closes: the brace expression takes over.
        {"```json\n{\"a\": 1}\n", "{\"a\": 1}"},
        {"{}", "{}"},
        {"```json{}```", "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(find_json_text(c.raw), c.expected) << c.raw;
}

TEST(FindJsonText, NothingFound) {
    for (std::string raw : {"", "申し訳ありません", "[1, 2]", "{ not closed", "} {"})
        EXPECT_EQ(failure_of(raw), "AIの応答からJSON形式を検出できませんでした") << raw;
}

// The search in two steps must find what the one fenced expression finds.
TEST(FindJsonText, AgreesWithTheFencedExpression) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    std::unique_ptr<icu::RegexPattern> reference(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(R"(```json[\s\x{1c}-\x{1f}]*(\{.*?\})[\s\x{1c}-\x{1f}]*```)"),
        UREGEX_DOTALL, parse_error, status));
    ASSERT_TRUE(U_SUCCESS(status));
    const std::vector<std::string> pieces = {"```json", "```json", "```", "```",  "{",
                                             "{",       "}",       "}",   " ",    "\n",
                                             "\u3000",  "\x1f",    "a",   "json", "`"};
    std::mt19937 random(20240501);
    int compared = 0;
    for (int round = 0; round < 60000; ++round) {
        std::string raw;
        int length = 4 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) raw += pieces[random() % pieces.size()];
        icu::UnicodeString input = icu::UnicodeString::fromUTF8(raw);
        std::unique_ptr<icu::RegexMatcher> matcher(reference->matcher(input, status));
        if (!matcher->find(status)) continue;
        std::string expected;
        matcher->group(1, status).toUTF8String(expected);
        ASSERT_EQ(find_json_text(raw), expected) << raw;
        ++compared;
    }
    // The generator must produce enough fenced matches for the comparison to mean something.
    EXPECT_GT(compared, 1000);
}

TEST(FindJsonText, WhiteSpaceIsTheSystemsWhiteSpace) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    std::unique_ptr<icu::RegexPattern> space(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(R"([\s\x{1c}-\x{1f}])"), 0, parse_error, status));
    for (UChar32 c = 0; c < 0x3100; ++c) {
        std::unique_ptr<icu::RegexMatcher> matcher(space->matcher(icu::UnicodeString(c), status));
        ASSERT_EQ(matcher->matches(status), text::is_white_space(static_cast<char32_t>(c))) << c;
    }
}

TEST(FindJsonText, LargeAndHostileAnswersStayQuick) {
    std::string big(20 << 20, 'x');
    EXPECT_EQ(find_json_text(big + "```json\n{\"a\": \"b\"}\n```"), "{\"a\": \"b\"}");
    std::string fences;
    for (int i = 0; i < 20000; ++i) fences += "```json {aaaaaaaa} x ";
    EXPECT_EQ(find_json_text(fences), "{aaaaaaaa}");
    EXPECT_EQ(failure_of(std::string(1 << 20, '{')), NO_JSON_TEXT);
}

TEST(ParseClassifications, OrderAndRepeatedShops) {
    Json parsed = parse_classifications(
        "```json\n{\"B店\": \"食費\", \"A店\": \"通信費\", \"B店\": \"雑費\"}\n```");
    ASSERT_EQ(parsed.size(), 2u);
    auto it = parsed.begin();
    EXPECT_EQ(it.key(), "B店");
    EXPECT_EQ(it.value(), "雑費");
    ++it;
    EXPECT_EQ(it.key(), "A店");
}

TEST(ParseClassifications, SyntaxErrorIsTheReadersErrorWithItsPosition) {
    try {
        parse_classifications("{\"a\": }");
        FAIL();
    } catch (const nlohmann::json::parse_error& e) {
        EXPECT_EQ(e.byte, 7u);
    }
    try {
        parse_classifications("no json");
        FAIL();
    } catch (const AiError& e) {
        EXPECT_STREQ(e.what(), NO_JSON_TEXT);
    }
}

// A value nested deeper than the reader accepts is refused before anything walks it:
// turning it into the review row's text recursed once per level.
TEST(ParseClassifications, DeepAnswersAreRefusedAndShallowOnesShown) {
    auto fenced = [](std::size_t levels) {
        return "```json\n{\"店\": " + std::string(levels, '[') + std::string(levels, ']') +
               "}\n```";
    };
    EXPECT_THROW(parse_classifications(fenced(100'000)), text::JsonDepthError);
    EXPECT_THROW(parse_classifications(fenced(text::MAX_JSON_DEPTH)), text::JsonDepthError);
    ReviewRows rows = build_review_rows(parse_classifications(fenced(text::MAX_JSON_DEPTH - 1)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[0].account.size(), 2 * (text::MAX_JSON_DEPTH - 1));
}

TEST(RawExcerpt, FirstFiveHundredCodePointsThenDots) {
    EXPECT_EQ(raw_excerpt(""), "...");
    EXPECT_EQ(raw_excerpt("12345678901234567890"), "12345678901234567890...");
    std::string kana;
    for (int i = 0; i < 600; ++i) kana += "あ";
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += "あ";
    EXPECT_EQ(raw_excerpt(kana), expected + "...");
}

TEST(PairProblem, PairsTheRuleFileCannotHold) {
    struct Case {
        std::string shop;
        std::string account;
        std::string reason;  // empty: allowed
    };
    const std::vector<Case> cases = {
        {"山田商店", "食費", ""},
        {" 山田商店 ", " 食費 ", ""},
        {"A=B", "食費", ""},
        {"[山田", "食費", ""},
        {"山]田", "食費", ""},
        {"# 山田", "食費", ""},
        {"山田", "食:費", ""},
        {"山田", "未分類", ""},
        {"", "食費", "店名が空です"},
        {" \u3000", "食費", "店名が空です"},
        {"山田\n商店", "食費", "店名に改行が含まれています"},
        {"山田\r商店", "食費", "店名に改行が含まれています"},
        {"山田\u2028商店", "食費", "店名に改行が含まれています"},
        {"山田\u0085商店", "食費", "店名に改行が含まれています"},
        {":", "食費", "店名に「:」が含まれています"},
        {" : :", "食費", "店名に「:」が含まれています"},
        {"山田:青空", "食費", "店名に「:」が含まれています"},
        {"山田:", "食費", "店名に「:」が含まれています"},
        {"山田]", "食費", "店名の末尾に「]」があります"},
        {"山田] ", "食費", "店名の末尾に「]」があります"},
        {"山田", "", "科目が空です"},
        {"山田", "\u3000", "科目が空です"},
        {"山田", "食\n費", "科目に改行が含まれています"},
        {"山田", "食費=雑費", "科目に「=」が含まれています"},
        {"山田", "[食費", "科目の先頭または末尾に「[」「]」があります"},
        {"山田", "食費[", "科目の先頭または末尾に「[」「]」があります"},
        {"山田", "]食費", "科目の先頭または末尾に「[」「]」があります"},
        {"山田", " 食費] ", "科目の先頭または末尾に「[」「]」があります"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pair_problem(c.shop, c.account), c.reason) << c.shop << " / " << c.account;
}

// Every allowed pair, written as the append writes it, reads back as its account
// with the shop's patterns, also after another block and before a following one.
TEST(PairProblem, AllowedPairsReadBack) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"山田商店", "食費"}, {" 山田 ", " 食費 "}, {"A=B", "食費"},   {"[山田", "食費"},
        {"山]田", "食費"},    {"# 山田", "食費"},   {"山田", "食:費"}, {"{山田}", "食費"},
        {"山田：", "食費"},   {"山田", "食]費"},    {"山田", "未分類"}};
    for (const auto& [shop, account] : pairs) {
        ASSERT_EQ(pair_problem(shop, account), "");
        rules::RuleSet read = rules::parse_rule_file("[通信費=光回線]\n\n# --- comment ---\n[" +
                                                     account + "=" + shop + "]\n[雑費=x]\n");
        const std::vector<std::string> expected = {std::string(text::strip(shop))};
        const auto* patterns = read.find(text::strip(account));
        ASSERT_NE(patterns, nullptr) << account;
        EXPECT_EQ(*patterns, expected) << shop;
        EXPECT_EQ(read.size(), 3u);
    }
}

TEST(BuildReviewRows, TextValuesTickedOthersDisabledWithReason) {
    Json classifications = Json::parse(R"({
        "山田商店": "食費", "数字": 5, "真偽": true, "無": null, "配列": ["a"],
        "入れ子": {"a": "b"}, "改行\n店": "食費", "等号": "食費=雑費", "": "食費"})");
    ReviewRows rows = build_review_rows(classifications);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].shop, "山田商店");
    EXPECT_EQ(rows[0].account, "食費");
    EXPECT_TRUE(rows[0].ticked && rows[0].enabled && rows[0].account_is_text);
    EXPECT_EQ(rows[0].reason, "");

    const std::vector<std::string> shown = {"5", "true", "null", "[\"a\"]", "{\"a\":\"b\"}"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ReviewRow& row = rows[1 + i];
        EXPECT_EQ(row.account, shown[i]);
        EXPECT_FALSE(row.ticked || row.enabled || row.account_is_text);
        EXPECT_EQ(row.reason, "追加されません: 科目が文字列ではありません");
    }
    EXPECT_EQ(rows[6].reason, "追加されません: 店名に改行が含まれています");
    EXPECT_EQ(rows[7].reason, "追加されません: 科目に「=」が含まれています");
    EXPECT_EQ(rows[8].reason, "追加されません: 店名が空です");
    for (std::size_t i = 6; i < 9; ++i) {
        EXPECT_FALSE(rows[i].ticked || rows[i].enabled);
        EXPECT_TRUE(rows[i].account_is_text);
    }
}

TEST(BuildReviewRows, PairsHoldingAKeyAreHiddenAndDisabled) {
    const std::string key = "sk-key/42";
    struct Case {
        std::string shop;
        Json value;
        std::string shop_shown;
        std::string account_shown;
        bool account_is_text;
    };
    const std::vector<Case> cases = {
        {"店 " + key, "食費", "店 ***", "食費", true},
        {"店", "食費 " + key, "店", "食費 ***", true},
        // The key as a web address or a JSON text would carry it.
        {"店 sk-key%2F42", "食費", "店 ***", "食費", true},
        {"店", Json::array({key}), "店", "[\"***\"]", false},
        {"店", Json::object({{key, 1}}), "店", "{\"***\":1}", false},
        // Pairs the rule file could not hold anyway still lose the key.
        {"改行\n" + key, "食費", "改行\n***", "食費", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop);
        Json classifications = Json::object();
        classifications[c.shop] = c.value;
        classifications["普通の店"] = "雑費";
        ReviewRows rows = build_review_rows(Classifications{classifications, {"", key}});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].shop, c.shop_shown);
        EXPECT_EQ(rows[0].account, c.account_shown);
        EXPECT_EQ(rows[0].account_is_text, c.account_is_text);
        EXPECT_FALSE(rows[0].ticked || rows[0].enabled);
        EXPECT_EQ(rows[0].reason, "追加されません: APIキーが含まれています");
        EXPECT_TRUE(rows[1].ticked && rows[1].enabled);
    }
}

// Eight or more characters of a key in a pair give the key away as surely as the
// whole of it: hidden, and the pair can never be approved. Shorter runs are names.
TEST(BuildReviewRows, PairsHoldingAPieceOfAKeyAreHiddenAndDisabled) {
    const std::string key = "LK6iLcFZLfQ2xY9w";
    struct Case {
        std::string shop;
        std::string account;
        std::string shop_shown;
        std::string account_shown;
        bool disabled;
    };
    const Case cases[] = {
        {"shop LK6iLcFZLf", "雑費", "shop ***", "雑費", true},
        {"店", "雑費LfQ2xY9w", "店", "雑費***", true},
        {"店 cFZLfQ2x 北口", "雑費", "店 *** 北口", "雑費", true},
        {"shop LK6iLcF", "雑費", "shop LK6iLcF", "雑費", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop);
        Json classifications = Json::object();
        classifications[c.shop] = c.account;
        ReviewRows rows = build_review_rows(Classifications{classifications, {key}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].shop, c.shop_shown);
        EXPECT_EQ(rows[0].account, c.account_shown);
        EXPECT_EQ(rows[0].enabled, !c.disabled);
        EXPECT_EQ(rows[0].ticked, !c.disabled);
        if (c.disabled) {
            EXPECT_EQ(rows[0].reason, "追加されません: APIキーが含まれています");
        }
    }
}

TEST(BuildReviewRows, EmptyObjectGivesNoRowsAndOtherValuesFail) {
    EXPECT_TRUE(build_review_rows(Json::object()).empty());
    EXPECT_THROW(build_review_rows(Json::array()), AiError);
}

}  // namespace
}  // namespace moricca::ai
