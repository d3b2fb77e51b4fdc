#include "text/unicode.hpp"

#include <gtest/gtest.h>

using namespace moricca::text;

TEST(Strip, RemovesEveryUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(strip(" \t\u3000\u00a0食費\u3000 \u0085"), "食費");
    EXPECT_EQ(strip("\x1c\x1f a b \x1d"), "a b");
    EXPECT_EQ(strip("\u200b食費\ufeff"), "\u200b食費\ufeff");  // not white space
    EXPECT_EQ(strip("\u3000\u3000"), "");
    EXPECT_EQ(strip(""), "");
}

TEST(IsBlank, TableOfCells) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \u3000\t"));
    EXPECT_FALSE(is_blank("0"));
    EXPECT_FALSE(is_blank(" \u3000x"));
}

TEST(Utf8, ValidatesStrictly) {
    EXPECT_TRUE(is_valid_utf8("abc 日本 😀"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xE6\x97"));          // truncated
    EXPECT_FALSE(is_valid_utf8("\x82\xA0"));          // Shift_JIS あ
}

TEST(Utf8, ValidPrefixEndsAtTheFirstBadByte) {
    EXPECT_EQ(valid_utf8_prefix("abc 日本 😀"), std::string_view("abc 日本 😀").size());
    EXPECT_EQ(valid_utf8_prefix(""), 0u);
    EXPECT_EQ(valid_utf8_prefix("ab\xFF"), 2u);
    EXPECT_EQ(valid_utf8_prefix("日\xE6\x97"), 3u);  // truncated at the end
    EXPECT_EQ(valid_utf8_prefix("a\xED\xA0\x80"
                                "b"),
              1u);  // surrogate
    EXPECT_EQ(valid_utf8_prefix("\x82\xA0"), 0u);
}

TEST(SplitLines, AllThreeLineEnds) {
    auto lines = split_lines("a\r\nb\nc\rd\n\ne");
    EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(split_lines("a\n").size(), 1u);
    EXPECT_TRUE(split_lines("").empty());
}

TEST(CodePoints, FirstCodePointsCountsCharactersNotBytes) {
    EXPECT_EQ(first_code_points("日本語テキスト", 3), "日本語");
    EXPECT_EQ(first_code_points("ab", 5), "ab");
    EXPECT_EQ(code_point_count("a日😀"), 3u);
}

TEST(CodePoints, ShortenCutsLongTextsAndSaysSo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"日本語", "日本語"},
        {"日本語テ", "日本語…(省略)"},
        {"ab😀c", "ab😀…(省略)"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(shorten(in, 3), out) << in;
    std::string long_text(3 << 20, 'x');
    EXPECT_EQ(shorten(long_text), std::string(MAX_SHOWN_CODE_POINTS, 'x') + "…(省略)");
}

TEST(Lower, FullMappingWithoutLocale) {
    EXPECT_EQ(to_lower("A.CSV"), "a.csv");
    EXPECT_EQ(to_lower("Ａ"), "ａ");
}

TEST(Utf8, MakeValidReplacesOnlyTheBadBytes) {
    EXPECT_EQ(make_valid_utf8("食費"), "食費");
    EXPECT_EQ(make_valid_utf8("last read: '\"a\": \xE9'"), "last read: '\"a\": \uFFFD'");
    EXPECT_EQ(make_valid_utf8("\xC0\xAF"
                              "x"),
              "\uFFFD\uFFFDx");
    EXPECT_EQ(make_valid_utf8("\xE9\xA3"), "\uFFFD\uFFFD");
}
