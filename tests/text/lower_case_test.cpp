#include "text/lower_case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/unicode.hpp"

using namespace moricca::text;

namespace {

// What append_lower_if_changed makes of `s`, or `s` itself when it says "unchanged".
std::string lowered(std::string_view s) {
    std::string out = "prefix:";
    if (!append_lower_if_changed(s, out)) {
        EXPECT_EQ(out, "prefix:");
        return std::string(s);
    }
    EXPECT_TRUE(out.starts_with("prefix:"));
    EXPECT_NE(out.substr(7), s);
    return out.substr(7);
}

}  // namespace

TEST(AppendLowerIfChanged, AgreesWithToLowerOnTexts) {
    const std::vector<std::string> texts = {
        "",
        "abc",
        "ABC",
        "Zeta 2024/01/05",
        "セブンイレブン 新宿店",
        "ＡＭＡＺＯＮ",
        "Ａmazon",
        "ｱﾏｿﾞﾝ",
        "ΟΔΟΣ",
        "όσος Σ",
        "İstanbul",
        "ǅ",
        "ß",
        "ẞ",
        "Ⅻ",
        "😀A",
        "a\xff",
        "\xe3\x81",
        "食費\u3000",
        "\xc0\xafZ",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(lowered(text), to_lower(text));
    }
}

TEST(AppendLowerIfChanged, AgreesWithToLowerOnEveryCodePoint) {
    std::string s;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        s.clear();
        append_utf8(s, c);
        s += 'x';  // a following letter decides final sigma
        std::string out;
        const bool changed = append_lower_if_changed(s, out);
        const std::string expected = to_lower(s);
        if (changed != (expected != s) || (changed && out != expected))
            ADD_FAILURE() << "code point U+" << std::hex << static_cast<unsigned>(c);
    }
}
