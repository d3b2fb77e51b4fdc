#include "datasets/decode.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "text/unicode.hpp"

using moricca::datasets::decode;
using moricca::datasets::decode_consuming;
using moricca::datasets::Encoding;
using moricca::datasets::encoding_name;

namespace {

struct Case {
    const char* what;
    Encoding encoding;
    std::string bytes;
    std::optional<std::string> text;  // nullopt: a decoding error
};

const std::optional<std::string> REFUSED;

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeTable, DecodesStrictly) {
    const Case& c = GetParam();
    EXPECT_EQ(decode(c.bytes, c.encoding), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTable,
    ::testing::Values(
        Case{"sig drops the BOM", Encoding::utf8_sig, "\xEF\xBB\xBF日付,金額", "日付,金額"},
        Case{"sig without BOM", Encoding::utf8_sig, "日付,金額", "日付,金額"},
        Case{"sig drops one BOM only", Encoding::utf8_sig,
             "\xEF\xBB\xBF\xEF\xBB\xBF"
             "a",
             "\uFEFF"
             "a"},
        Case{"plain keeps the BOM", Encoding::utf8,
             "\xEF\xBB\xBF"
             "a",
             "\uFEFF"
             "a"},
        Case{"CR LF and lone CR become LF", Encoding::utf8_sig, "a\r\nb\rc\r\r\nd\n\re\r",
             "a\nb\nc\n\nd\n\ne\n"},
        Case{"four-byte character", Encoding::utf8, "😀", "😀"},
        Case{"NUL is ordinary", Encoding::utf8_sig, std::string("a\0b", 3), std::string("a\0b", 3)},
        Case{"Shift_JIS bytes", Encoding::utf8_sig, "\x93\xFA\x95\x74", REFUSED},
        Case{"overlong", Encoding::utf8, "ab\xC0\xAF", REFUSED},
        Case{"surrogate", Encoding::utf8, "\xED\xA0\x80", REFUSED},
        Case{"past U+10FFFF", Encoding::utf8, "\xF4\x90\x80\x80", REFUSED},
        Case{"truncated at the end", Encoding::utf8_sig, "abcdefgh\xE6\x97", REFUSED},
        Case{"bad byte after eight ASCII bytes", Encoding::utf8_sig, "abcdefgh\xFF", REFUSED}));

INSTANTIATE_TEST_SUITE_P(
    ShiftJis, DecodeTable,
    ::testing::Values(Case{"kanji", Encoding::shift_jis, "\x93\xFA\x95\x74", "日付"},
                      Case{"5C and 7E stay ASCII", Encoding::shift_jis, "C:\\a~b", "C:\\a~b"},
                      Case{"5C as a trail byte", Encoding::shift_jis, "\x95\x5C", "表"},
                      Case{"half-width katakana", Encoding::shift_jis, "\xB1\xDD", "ｱﾝ"},
                      Case{"wave dash is JIS X 0208's", Encoding::shift_jis, "\x81\x60", "\u301C"},
                      Case{"yen sign of JIS X 0208", Encoding::shift_jis, "\x81\x8F", "￥"},
                      Case{"CR LF", Encoding::shift_jis, "a\r\n\x82\xA0\r", "a\nあ\n"},
                      Case{"circled digit is CP932 only", Encoding::shift_jis, "\x87\x40", REFUSED},
                      Case{"IBM extension is CP932 only", Encoding::shift_jis, "\xEE\xEF", REFUSED},
                      Case{"user-defined area", Encoding::shift_jis, "\xF0\x40", REFUSED},
                      Case{"lone lead byte at the end", Encoding::shift_jis, "a\x93", REFUSED},
                      Case{"byte 80", Encoding::shift_jis, "\x80", REFUSED}));

INSTANTIATE_TEST_SUITE_P(
    Cp932, DecodeTable,
    ::testing::Values(Case{"circled digit", Encoding::cp932, "\x87\x40", "①"},
                      Case{"IBM extension", Encoding::cp932, "\xEE\xEF", "ⅰ"},
                      Case{"company mark", Encoding::cp932, "\x87\x8A", "㈱"},
                      Case{"5C and 7E are ASCII", Encoding::cp932, "\\~", "\\~"},
                      Case{"wave dash is the full-width tilde", Encoding::cp932, "\x81\x60",
                           "\uFF5E"},
                      Case{"CR LF", Encoding::cp932, "\x87\x40\r\n", "①\n"},
                      Case{"lone lead byte at the end", Encoding::cp932, "\x87", REFUSED},
                      Case{"byte 80", Encoding::cp932, "a\x80", REFUSED},
                      Case{"byte FD", Encoding::cp932, "\xFD", REFUSED}));

INSTANTIATE_TEST_SUITE_P(
    EucJp, DecodeTable,
    ::testing::Values(Case{"kanji", Encoding::euc_jp, "\xC6\xFC\xC9\xD5", "日付"},
                      Case{"half-width katakana", Encoding::euc_jp, "\x8E\xB1", "ｱ"},
                      Case{"JIS X 0212", Encoding::euc_jp, "\x8F\xB0\xA1", "丂"},
                      Case{"CR LF", Encoding::euc_jp, "\xA4\xA2\r\n", "あ\n"},
                      Case{"C1 byte 85", Encoding::euc_jp, "a\x85", REFUSED},
                      Case{"C1 byte 9F", Encoding::euc_jp, "\x9F", REFUSED},
                      Case{"C1 byte 80", Encoding::euc_jp, "\x80", REFUSED},
                      Case{"lone lead byte at the end", Encoding::euc_jp, "\xC6", REFUSED},
                      Case{"Shift_JIS kanji", Encoding::euc_jp, "\x93\xFA\x95\x74", REFUSED}));

INSTANTIATE_TEST_SUITE_P(
    Iso2022Jp, DecodeTable,
    ::testing::Values(
        Case{"kanji", Encoding::iso2022_jp, "\x1B$BF|IU\x1B(B,1", "日付,1"},
        Case{"open two-byte mode at the end", Encoding::iso2022_jp, "\x1B$B$\"", "あ"},
        Case{"CR LF", Encoding::iso2022_jp, "\x1B$B$\"\x1B(B\r\n", "あ\n"},
        Case{"unknown escape", Encoding::iso2022_jp, "\x1B$Z!!", REFUSED},
        Case{"half-width katakana set", Encoding::iso2022_jp, "\x1B(I1", REFUSED},
        Case{"lone ESC", Encoding::iso2022_jp, "a\x1B", REFUSED},
        Case{"eight-bit byte", Encoding::iso2022_jp, "a\x80", REFUSED},
        Case{"eight-bit Shift_JIS text", Encoding::iso2022_jp, "\x93\xFA", REFUSED},
        Case{"half a character at the end", Encoding::iso2022_jp, "\x1B$B$", REFUSED}));

TEST(EncodingNames, AreTheReportedNames) {
    EXPECT_EQ(encoding_name(Encoding::utf8_sig), "utf-8-sig");
    EXPECT_EQ(encoding_name(Encoding::utf8), "utf-8");
    EXPECT_EQ(encoding_name(Encoding::shift_jis), "shift-jis");
    EXPECT_EQ(encoding_name(Encoding::cp932), "cp932");
    EXPECT_EQ(encoding_name(Encoding::euc_jp), "euc-jp");
    EXPECT_EQ(encoding_name(Encoding::iso2022_jp), "iso-2022-jp");
}

TEST(DecodeConsuming, LeavesTheBytesForTheNextTryWhenItFails) {
    for (Encoding e : moricca::datasets::IMPORT_ENCODINGS) {
        std::string bytes = "\xFF\xFE\x1B$Z";
        EXPECT_FALSE(decode_consuming(bytes, e)) << encoding_name(e);
        EXPECT_EQ(bytes, "\xFF\xFE\x1B$Z") << encoding_name(e);
    }
}

TEST(DecodeConsuming, LeavesTheBytesWhenNothingIsDecoded) {
    std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(decode_consuming(bom, Encoding::utf8_sig), "");
    EXPECT_EQ(bom, "\xEF\xBB\xBF");
    EXPECT_EQ(decode_consuming(bom, Encoding::utf8), "\uFEFF");
}

// Long input is decoded in chunks of 1 MiB; a line end or a character split by a
// chunk boundary must come out as if it were not.
TEST(DecodeChunks, LineEndsAndCharactersAcrossTheBoundary) {
    const std::size_t chunk = 1 << 20;
    std::string head(chunk - 1, 'a');
    EXPECT_EQ(decode(head + "\r\nb", Encoding::cp932), head + "\nb");
    EXPECT_EQ(decode(head + "\r\rb", Encoding::cp932), head + "\n\nb");
    EXPECT_EQ(decode(head + "\x93\xFA", Encoding::shift_jis), head + "日");
    EXPECT_EQ(decode(head + "\x1B$BF|", Encoding::iso2022_jp), head + "日");
    EXPECT_EQ(decode(head + "\r\nb", Encoding::utf8_sig), head + "\nb");
    EXPECT_EQ(decode(std::string(3 * chunk, 'x') + "\x87", Encoding::cp932), std::nullopt);
}

TEST(DecodeGrowth, HalfWidthKatakanaTriplesInSize) {
    std::string bytes(3 << 20, '\xB1');
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) expected += "ｱ";
    EXPECT_EQ(decode(bytes, Encoding::shift_jis), expected);
}

}  // namespace

namespace {

// What glibc iconv itself makes of `bytes`, with the line ends and (for Shift_JIS) the
// two ASCII bytes of the import's rules applied afterwards.
std::optional<std::string> iconv_reference(iconv_t cd, std::string_view bytes, bool ascii_yen) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(bytes.size() * 4 + 16, '\0');
    auto* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* o = out.data();
    std::size_t out_left = out.size();
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - out_left);
    out = moricca::text::replace_all(out, "\r\n", "\n");
    out = moricca::text::replace_all(out, "\r", "\n");
    if (ascii_yen) {
        out = moricca::text::replace_all(out, "\u00A5", "\\");
        out = moricca::text::replace_all(out, "\u203E", "~");
    }
    return out;
}

// The double-byte decoders answer from tables; they must agree with iconv on every
// one- and two-byte input.
TEST(DoubleByteDecoders, AgreeWithIconvOnEveryShortInput) {
    const std::pair<Encoding, const char*> encodings[] = {{Encoding::shift_jis, "SHIFT_JIS"},
                                                          {Encoding::cp932, "CP932"}};
    for (auto [encoding, name] : encodings) {
        iconv_t cd = iconv_open("UTF-8", name);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        bool ascii_yen = encoding == Encoding::shift_jis;
        int mismatches = 0;
        for (int a = 0; a < 256 && mismatches < 5; ++a) {
            std::string one(1, static_cast<char>(a));
            if (decode(one, encoding) != iconv_reference(cd, one, ascii_yen)) {
                ++mismatches;
                ADD_FAILURE() << name << " byte " << a;
            }
            for (int b = 0; b < 256 && mismatches < 5; ++b) {
                std::string two{static_cast<char>(a), static_cast<char>(b)};
                if (decode(two, encoding) != iconv_reference(cd, two, ascii_yen)) {
                    ++mismatches;
                    ADD_FAILURE() << name << " bytes " << a << " " << b;
                }
            }
        }
        iconv_close(cd);
    }
}

}  // namespace
