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

TEST(Utf8, ValidPrefixAgreesWithTheDecoderOnEveryThreeByteSequence) {
    // Each sequence follows a run of three-byte characters and precedes one more, so
    // both the quick path for runs and the decoder see it.
    auto by_decoder = [](std::string_view s) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        const auto* end = p + s.size();
        std::size_t valid = 0;
        char32_t code_point;
        while (p + valid < end) {
            std::size_t length = decode_utf8(p + valid, end, code_point);
            if (length == 0) break;
            valid += length;
        }
        return valid;
    };
    std::string text = "日本";
    const std::size_t lead_at = text.size();
    text += "abc日";
    for (int lead = 0xE0; lead <= 0xEF; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (int third : {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xE6, 0xFF}) {
                text[lead_at] = static_cast<char>(lead);
                text[lead_at + 1] = static_cast<char>(second);
                text[lead_at + 2] = static_cast<char>(third);
                ASSERT_EQ(valid_utf8_prefix(text), by_decoder(text))
                    << std::hex << lead << ' ' << second << ' ' << third;
            }
        }
    }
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
