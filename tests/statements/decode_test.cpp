/*
 * Checks that bytes in the UTF-8 and Japanese encodings become UTF-8 text with LF line ends, or
 * are refused as a whole when malformed. Tables of small cases give fixed answers.
 * ReferenceDecoder, built on iconv, then supplies the expected result for all inputs of one and
 * two bytes in four encodings, for chosen longer ones and for random texts. The remaining tests
 * put characters and line ends across the boundaries at which long strings and files are split.
 * The iconv converters must be installed on the machine, or the reference throws.
 */
#include "statements/decode.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "statements/double_byte.hpp"
#include "statements/text_feed.hpp"
#include "support/encode.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/unicode.hpp"

using moricca::statements::decode;
using moricca::statements::decode_consuming;
using moricca::statements::Encoding;
using moricca::statements::encoding_name;
using moricca::text::replace_all;

namespace {

// One input and its exact result. An empty string as the text would mean decoded to nothing, which
// is not the same as a refusal.
struct Case {
    const char* what;
    Encoding encoding;
    std::string bytes;
    std::optional<std::string> text;  // nullopt: a decoding error
};

// An empty optional, the answer for input the encoding does not accept; no partial text comes with
// it.
const std::optional<std::string> REFUSED;

// Found by GoogleTest through argument-dependent lookup, so that a failing parameter is named by
// its description and not by raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DecodeTable : public ::testing::TestWithParam<Case> {};

// Compares two optionals, so a case passes when both are empty or when both hold the same text.
TEST_P(DecodeTable, DecodesStrictly) {
    const Case& c = GetParam();
    EXPECT_EQ(decode(c.bytes, c.encoding), c.text) << c.what;
}

// The line-end case runs through the mixtures: CR LF gives one LF, CR CR LF gives two, and LF CR
// gives two because the CR stands alone. Some literals are split after a hex escape because the
// escape takes in as many hex digits as follow, and the letter a is one of them.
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

// The byte 5C is a backslash only where a character starts. In 95 5C it is the second half of 表,
// so a decoder that looked for ASCII bytes without following the pairs would break that character.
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

// Several byte sequences also appear in the Shift_JIS table with another answer: 81 60 is U+301C
// there and U+FF5E here, and 87 40 is refused there. The bytes 80 and A0 are characters by
// themselves but also valid trail bytes, so their meaning depends on whether a lead byte comes
// before them.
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
                      Case{"single bytes that Windows defines", Encoding::cp932,
                           "a\x80\xA0\xFD\xFE\xFF", "a\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
                      Case{"80 as a trail byte", Encoding::cp932, "\x81\x80", "÷"},
                      Case{"A0 as a trail byte", Encoding::cp932, "\x81\xA0", "□"},
                      Case{"FD after a lead byte", Encoding::cp932, "\x81\xFD", REFUSED},
                      Case{"byte A0 in Shift_JIS", Encoding::shift_jis, "\xA0", REFUSED}));

// Characters take one, two or three bytes here: 8E starts a pair for half-width katakana and 8F a
// three-byte character. The case beside the tilde puts both kinds next to each other, so a wrong
// length for one would spoil its neighbour.
INSTANTIATE_TEST_SUITE_P(
    EucJp, DecodeTable,
    ::testing::Values(Case{"kanji", Encoding::euc_jp, "\xC6\xFC\xC9\xD5", "日付"},
                      Case{"half-width katakana", Encoding::euc_jp, "\x8E\xB1", "ｱ"},
                      Case{"JIS X 0212", Encoding::euc_jp, "\x8F\xB0\xA1", "丂"},
                      Case{"JIS X 0212 tilde", Encoding::euc_jp,
                           "a\x8F\xA2\xB7"
                           "b",
                           "a~b"},
                      Case{"wave dash of JIS X 0208", Encoding::euc_jp, "\xA1\xC1", "\u301C"},
                      Case{"half-width katakana beside the tilde", Encoding::euc_jp,
                           "\x8E\xDF\x8F\xA2\xB7\x8E\xB1", "ﾟ~ｱ"},
                      Case{"CR LF", Encoding::euc_jp, "\xA4\xA2\r\n", "あ\n"},
                      Case{"C1 byte 85", Encoding::euc_jp, "a\x85", REFUSED},
                      Case{"C1 byte 9F", Encoding::euc_jp, "\x9F", REFUSED},
                      Case{"C1 byte 80", Encoding::euc_jp, "\x80", REFUSED},
                      Case{"lone lead byte at the end", Encoding::euc_jp, "\xC6", REFUSED},
                      Case{"Shift_JIS kanji", Encoding::euc_jp, "\x93\xFA\x95\x74", REFUSED}));

// The encoding uses seven-bit bytes and switches sets by escape sequences: ESC $ B starts two-byte
// characters and ESC ( B returns to ASCII. The bytes 24 22 are therefore あ after the first and $"
// after the second. A text may end in two-byte mode, but not between the two bytes of a character.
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

// These differ from the names ReferenceDecoder passes to iconv, such as SHIFT_JIS for shift-jis,
// so the two lists cannot stand in for each other.
TEST(EncodingNames, AreTheReportedNames) {
    EXPECT_EQ(encoding_name(Encoding::utf8_sig), "utf-8-sig");
    EXPECT_EQ(encoding_name(Encoding::utf8), "utf-8");
    EXPECT_EQ(encoding_name(Encoding::shift_jis), "shift-jis");
    EXPECT_EQ(encoding_name(Encoding::cp932), "cp932");
    EXPECT_EQ(encoding_name(Encoding::euc_jp), "euc-jp");
    EXPECT_EQ(encoding_name(Encoding::iso2022_jp), "iso-2022-jp");
}

TEST(DecodeConsuming, LeavesTheBytesForTheNextTryWhenItFails) {
    for (Encoding e : moricca::statements::IMPORT_ENCODINGS) {
        // Built anew for each encoding so that one try cannot affect the next. The leading 85
        // already spoils the text: it cannot start a UTF-8 character, is a C1 control in EUC-JP,
        // has its eighth bit set for ISO-2022-JP and does not pair with 1B in Shift_JIS.
        std::string bytes = "\x85\x1B$Z\xFF\xFE";
        EXPECT_FALSE(decode_consuming(bytes, e)) << encoding_name(e);
        EXPECT_EQ(bytes, "\x85\x1B$Z\xFF\xFE") << encoding_name(e);
    }
}

TEST(DecodeConsuming, LeavesTheBytesWhenNothingIsDecoded) {
    std::string bom = "\xEF\xBB\xBF";
    // The result is empty text and not a refusal, yet the three bytes must remain, because the
    // plain UTF-8 reading that follows turns them into U+FEFF.
    EXPECT_EQ(decode_consuming(bom, Encoding::utf8_sig), "");
    EXPECT_EQ(bom, "\xEF\xBB\xBF");
    EXPECT_EQ(decode_consuming(bom, Encoding::utf8), "\uFEFF");
}

// Long input is decoded in chunks of 1 MiB; a line end or a character split by a
// chunk boundary must come out as if it were not.
TEST(DecodeChunks, LineEndsAndCharactersAcrossTheBoundary) {
    // The head is one byte short of a chunk, so the first byte added after it ends chunk one and
    // the second byte starts chunk two.
    const std::size_t chunk = 1 << 20;
    std::string head(chunk - 1, 'a');
    EXPECT_EQ(decode(head + "\r\nb", Encoding::cp932), head + "\nb");
    EXPECT_EQ(decode(head + "\r\rb", Encoding::cp932), head + "\n\nb");
    // The lead byte 93 ends the first chunk and its trail byte FA starts the second.
    EXPECT_EQ(decode(head + "\x93\xFA", Encoding::shift_jis), head + "日");
    // Here the escape sequence itself is cut after ESC, so the switch to two-byte mode has to be
    // recognised across the boundary.
    EXPECT_EQ(decode(head + "\x1B$BF|", Encoding::iso2022_jp), head + "日");
    EXPECT_EQ(decode(head + "\r\nb", Encoding::utf8_sig), head + "\nb");
    // CR ends the first chunk and LF starts the second, in every encoding.
    for (Encoding e : moricca::statements::IMPORT_ENCODINGS) {
        // Compared as a truth value, so that a failure does not print a mebibyte.
        EXPECT_TRUE(decode(head + "\r\nb", e) == head + "\nb") << encoding_name(e);
        // The first CR stands alone at the end of its chunk and the CR LF after it lies wholly in
        // the next, so exactly two line ends must come out.
        EXPECT_TRUE(decode(head + "\r\r\nb", e) == head + "\n\nb") << encoding_name(e);
    }
    // After three full chunks the lead byte is alone in the last one. With no trail byte to come,
    // the whole input must be refused.
    EXPECT_EQ(decode(std::string(3 * chunk, 'x') + "\x87", Encoding::cp932), std::nullopt);
}

TEST(DecodeGrowth, HalfWidthKatakanaTriplesInSize) {
    // Each B1 byte becomes the three UTF-8 bytes of ｱ, so 3 MiB of input give 9 MiB of text, and
    // output room sized by the input would not do.
    std::string bytes(3 << 20, '\xB1');
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) expected += "ｱ";
    EXPECT_EQ(decode(bytes, Encoding::shift_jis), expected);
}

}  // namespace

namespace {

// Writes bytes for failure messages, for example "93 FA".
std::string hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        // A plain char may be signed, and shifting a negative value would give an index in front
        // of the digits.
        auto c = static_cast<unsigned char>(ch);
        if (!out.empty()) out += ' ';
        out += DIGITS[c >> 4];
        out += DIGITS[c & 0x0F];
    }
    return out;
}

// What the decoders are held to: glibc iconv, then the import's line-end rule (CR LF
// and a lone CR become LF), with these stated departures from iconv:
// - Shift_JIS: U+00A5 and U+203E (from 5C and 7E) are read as "\" and "~";
// - CP932: the single bytes 80, A0, FD, FE and FF, which iconv refuses, are read as
//   U+0080, U+F8F0, U+F8F1, U+F8F2 and U+F8F3;
// - EUC-JP: an output C1 control (U+0080-U+009F, passed through by iconv) refuses the
//   input, and U+FF5E, which iconv makes only of JIS X 0212's tilde 8F A2 B7, is "~";
// - ISO-2022-JP: an ESC in the output (an escape sequence iconv did not know) refuses
//   the input;
// - UTF-8 with signature: one byte-order mark at the start is dropped.
class ReferenceDecoder {
public:
    explicit ReferenceDecoder(Encoding encoding) : encoding_(encoding) {
        cd_ = iconv_open("UTF-8", iconv_name(encoding));
        // iconv_open reports failure as -1 and not as a null pointer. Throwing from the
        // constructor means the destructor does not run, so the bad handle is not passed to
        // iconv_close.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
    }
    ~ReferenceDecoder() { iconv_close(cd_); }
    // Each object owns its handle; a copy would close the same one a second time.
    ReferenceDecoder(const ReferenceDecoder&) = delete;
    ReferenceDecoder& operator=(const ReferenceDecoder&) = delete;

    // Converts first and applies the departures to the resulting UTF-8, where a search for a whole
    // character cannot match the middle of another. Although const, a call changes the state
    // behind the iconv handle, so one object must not be used by two threads at once.
    std::optional<std::string> operator()(std::string_view bytes) const {
        std::optional<std::string> raw;
        switch (encoding_) {
            case Encoding::utf8_sig:
                // Takes off a single mark, so a second one is decoded as U+FEFF and stays in the
                // text.
                raw = convert(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
                break;
            case Encoding::cp932:
                raw = convert_cp932(bytes);
                break;
            default:
                raw = convert(bytes);
                break;
        }
        if (!raw) return std::nullopt;
        // CR LF has to be replaced before the lone CR; the other way round each pair would turn
        // into two line ends.
        std::string out = replace_all(replace_all(*raw, "\r\n", "\n"), "\r", "\n");
        switch (encoding_) {
            case Encoding::shift_jis:
                // The full-width yen sign from 81 8F is a different character, U+FFE5, and is left
                // alone.
                return replace_all(replace_all(out, "\u00A5", "\\"), "\u203E", "~");
            case Encoding::euc_jp:
                // Looks for the UTF-8 form of each control, C2 80 to C2 9F. Finding one refuses
                // the whole text.
                for (char32_t c = 0x80; c <= 0x9F; ++c)
                    if (out.find(utf8_of(c)) != std::string::npos) return std::nullopt;
                return replace_all(out, "\uFF5E", "~");
            case Encoding::iso2022_jp:
                // Escape sequences that iconv knows are used up by the conversion, so an ESC still
                // present came from one it passed through.
                if (out.find('\x1B') != std::string::npos) return std::nullopt;
                return out;
            default:
                return out;
        }
    }

    // Public because the random test encodes its texts under the same name that the reference
    // decodes them with. The switch has no default, which lets the compiler warn when an encoding
    // is added without a name.
    static const char* iconv_name(Encoding encoding) {
        switch (encoding) {
            case Encoding::utf8_sig:
            case Encoding::utf8:
                return "UTF-8";
            case Encoding::shift_jis:
                return "SHIFT_JIS";
            case Encoding::cp932:
                return "CP932";
            case Encoding::euc_jp:
                return "EUC-JP";
            case Encoding::iso2022_jp:
                return "ISO-2022-JP";
            case Encoding::utf16_le:
                return "UTF-16LE";
            case Encoding::utf16_be:
                return "UTF-16BE";
        }
        return "";
    }

private:
    static std::string utf8_of(char32_t c) {
        std::string s;
        moricca::text::append_utf8(s, c);
        return s;
    }

    // Converts a complete piece of input from the initial state, or returns nothing if iconv stops
    // anywhere in it.
    std::optional<std::string> convert(std::string_view bytes) const {
        // Resets the converter, since an earlier input may have left it in ISO-2022-JP's two-byte
        // mode or stopped it at an error.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Four bytes of room for each input byte, plus a little, is more than the threefold growth
        // of half-width katakana. Too small a buffer would make iconv fail and look like a
        // refusal.
        std::string out(bytes.size() * 4 + 16, '\0');
        // iconv asks for a pointer to non-const input but moves only the pointer; the bytes are
        // not written to.
        auto* in = const_cast<char*>(bytes.data());
        std::size_t in_left = bytes.size();
        char* o = out.data();
        std::size_t out_left = out.size();
        // A character cut off at the end of the input is reported as -1 as well, so truncated text
        // counts as refused.
        if (iconv(cd_, &in, &in_left, &o, &out_left) == static_cast<std::size_t>(-1))
            return std::nullopt;
        // The call without input makes the converter write out what it may still hold and return
        // to its initial state.
        if (iconv(cd_, nullptr, nullptr, &o, &out_left) == static_cast<std::size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - out_left);
        return out;
    }

    // iconv between the five extra single bytes; a byte is one of them only where a
    // character starts, not as the trail byte of a pair.
    std::optional<std::string> convert_cp932(std::string_view bytes) const {
        auto extra = [](unsigned char c) -> std::optional<char32_t> {
            switch (c) {
                case 0x80:
                    return U'\u0080';
                case 0xA0:
                    return U'\uF8F0';
                case 0xFD:
                case 0xFE:
                case 0xFF:
                    // FD, FE and FF follow one another in the target too: FE gives F8F1 + 1, which
                    // is U+F8F2.
                    return static_cast<char32_t>(0xF8F1 + (c - 0xFD));
                default:
                    return std::nullopt;
            }
        };
        // FD to FF fall into the upper range here, but the caller has already taken them as extra
        // bytes before asking.
        auto lead = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; };
        std::string out;
        // The bytes from start up to i are waiting to go to iconv as one run.
        std::size_t start = 0, i = 0;
        while (i < bytes.size()) {
            auto c = static_cast<unsigned char>(bytes[i]);
            std::optional<char32_t> mapped = extra(c);
            if (!mapped) {
                // Stepping over the pair keeps its second byte from being taken as an extra one:
                // 81 80 stays together as ÷. A lead byte at the very end moves i past the input,
                // which ends the loop and leaves the byte in the tail for iconv to refuse.
                i += lead(c) ? 2 : 1;
                continue;
            }
            // For 61 80 A0, the byte 80 first sends "a" to iconv and adds U+0080; A0 then finds an
            // empty run, adds U+F8F0 and leaves an empty tail. Cutting there is possible because
            // CP932 carries no mode from one character to the next.
            auto head = convert(bytes.substr(start, i - start));
            if (!head) return std::nullopt;
            out += *head + utf8_of(*mapped);
            start = ++i;
        }
        // Whatever follows the last extra byte, or the whole input if there was none.
        auto tail = convert(bytes.substr(std::min(start, bytes.size())));
        if (!tail) return std::nullopt;
        return out + *tail;
    }

    Encoding encoding_;
    // Owned by this object, and carrying conversion state between calls until convert resets it.
    iconv_t cd_;
};

// Bytes at the edges of the encodings' ranges, for the three-byte inputs of every
// encoding.
constexpr unsigned char EDGE_BYTES[] = {0x00, 0x0A, 0x0D, 0x1B, 0x20, 0x21, 0x24, 0x28, 0x40,
                                        0x41, 0x42, 0x49, 0x4A, 0x5C, 0x7E, 0x7F, 0x80, 0x81,
                                        0x8E, 0x8F, 0x9F, 0xA0, 0xA1, 0xA2, 0xB1, 0xB7, 0xDF,
                                        0xE0, 0xEF, 0xF0, 0xFC, 0xFD, 0xFE, 0xFF};

// The decoders must agree with the reference on every one- and two-byte input, on
// every three-byte input that starts a three-byte sequence (EUC-JP's 8F, ISO-2022-JP's
// ESC) and on every three-byte input made of edge bytes.
TEST(Decoders, AgreeWithTheReferenceOnEveryShortInput) {
    const Encoding encodings[] = {Encoding::shift_jis, Encoding::cp932, Encoding::euc_jp,
                                  Encoding::iso2022_jp};
    for (Encoding encoding : encodings) {
        ReferenceDecoder reference(encoding);
        std::vector<std::string> inputs;
        // All 256 single bytes and 65,536 pairs. The 34 edge bytes add 39,304 triples, and a
        // three-byte start adds another 65,536.
        for (int a = 0; a < 256; ++a) {
            inputs.emplace_back(1, static_cast<char>(a));
            for (int b = 0; b < 256; ++b)
                inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
        }
        for (unsigned char a : EDGE_BYTES)
            for (unsigned char b : EDGE_BYTES)
                for (unsigned char c : EDGE_BYTES)
                    inputs.push_back(
                        {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        // Null for Shift_JIS and CP932, which have no characters longer than two bytes, so the
        // extra triples are skipped for them.
        const char* three_byte_start = encoding == Encoding::euc_jp       ? "\x8F"
                                       : encoding == Encoding::iso2022_jp ? "\x1B"
                                                                          : nullptr;
        if (three_byte_start)
            for (int b = 0; b < 256; ++b)
                for (int c = 0; c < 256; ++c)
                    inputs.push_back(
                        {three_byte_start[0], static_cast<char>(b), static_cast<char>(c)});
        // Stops after five mismatches in an encoding, so that one wrong table does not print
        // thousands of lines; the other encodings are still checked.
        int mismatches = 0;
        for (const std::string& input : inputs) {
            if (decode(input, encoding) == reference(input)) continue;
            ADD_FAILURE() << encoding_name(encoding) << " bytes " << hex(input);
            if (++mismatches == 5) break;
        }
    }
}

// Pins down the reference itself. The tests that compare against it would otherwise say little if
// a departure were written wrongly here.
TEST(Decoders, TheReferenceStatesTheDeparturesFromIconv) {
    EXPECT_EQ(ReferenceDecoder(Encoding::cp932)("\x80\xA0\xFD\xFE\xFF\x81\x80"),
              "\u0080\uF8F0\uF8F1\uF8F2\uF8F3÷");
    EXPECT_EQ(ReferenceDecoder(Encoding::euc_jp)("\x8F\xA2\xB7"), "~");
    EXPECT_EQ(ReferenceDecoder(Encoding::shift_jis)("\\~"), "\\~");
    EXPECT_EQ(ReferenceDecoder(Encoding::euc_jp)("\x85"), std::nullopt);
    EXPECT_EQ(ReferenceDecoder(Encoding::iso2022_jp)("\x1B$Z"), std::nullopt);
}

// Longer inputs mix ASCII runs of every length up to 20 (so that eight-byte fast paths
// start and end anywhere) with line ends and double-byte characters.
TEST(Decoders, AgreeWithTheReferenceOnRandomLongerInputs) {
    const std::string ascii =
        "0123456789,.-/:;\"' ()ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\\~";
    // Several of these, such as 表, ソ and 能, have 5C as their second byte in Shift_JIS, the same
    // byte as the backslash in the ASCII list.
    const std::vector<std::string> jis = {"あ", "日", "付", "表", "ソ", "能", "円", "〜", "―"};
    struct Setup {
        Encoding encoding;
        std::vector<std::string> extra;  // characters only this encoding has
    };
    const Setup setups[] = {
        {Encoding::utf8_sig, {"😀", "é", "①"}}, {Encoding::utf8, {"😀", "é"}},
        {Encoding::shift_jis, {"ｱ", "ﾟ"}},     {Encoding::cp932, {"①", "ⅰ", "㈱", "ｱ"}},
        {Encoding::euc_jp, {"ｱ", "丂"}},       {Encoding::iso2022_jp, {}},
    };
    for (const Setup& setup : setups) {
        ReferenceDecoder reference(setup.encoding);
        std::vector<std::string> characters = jis;
        characters.insert(characters.end(), setup.extra.begin(), setup.extra.end());
        // A new generator for each seed makes the seed in a failure message enough to rebuild that
        // one text.
        for (unsigned seed = 1; seed <= 300; ++seed) {
            std::mt19937 random(seed);
            // Gives an index from 0 to n - 1, so n must not be zero. The distribution's algorithm
            // is left to the standard library, so a seed may give another text with a different
            // one.
            auto pick = [&](std::size_t n) {
                return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
            };
            std::string text;
            for (std::size_t pieces = 0; pieces < 40; ++pieces) {
                // Three choices in five are line ends, so they often stand side by side: a lone CR
                // followed by a lone LF forms a further CR LF, which must count as one.
                switch (pick(5)) {
                    case 0:
                        text += "\r";
                        break;
                    case 1:
                        text += "\n";
                        break;
                    case 2:
                        text += "\r\n";
                        break;
                    case 3:
                        text += characters[pick(characters.size())];
                        break;
                    default:
                        // Lengths run from 0 to 20, as pick(21) leaves out 21 itself.
                        for (std::size_t n = pick(21); n > 0; --n)
                            text += ascii[pick(ascii.size())];
                }
            }
            std::string bytes =
                setup.encoding == Encoding::utf8 || setup.encoding == Encoding::utf8_sig
                    ? text
                    : moricca::testing::encode(text, ReferenceDecoder::iconv_name(setup.encoding));
            // The expected result comes from the encoded bytes and not from the text, which still
            // holds its CRs.
            std::optional<std::string> expected = reference(bytes);
            // The text is built from characters the encoding has, so a refusal by the reference
            // points to a mistake in the test's own lists.
            ASSERT_TRUE(expected) << encoding_name(setup.encoding) << " seed " << seed;
            EXPECT_EQ(decode(bytes, setup.encoding), expected)
                << encoding_name(setup.encoding) << " seed " << seed;
        }
    }
}

}  // namespace

// A file decoded straight from its descriptor comes in pieces of 256 KiB; whatever a
// piece boundary splits (a pair, CR LF, a lone CR) comes out as decode() gives it, and
// a file that is not the size expected is told apart from one the encoding refuses.
TEST(DecodeFile, PiecesJoinAsTheWholeDecodesAndOddFilesAreToldApart) {
    using moricca::statements::DoubleByteTable;
    using Outcome = DoubleByteTable::FileDecoding;
    // 262,144 bytes, which has to match the piece size decode_file reads for the cases below to
    // fall on its boundaries.
    const std::size_t piece = std::size_t{1} << 18;
    const DoubleByteTable& table = DoubleByteTable::cp932();
    moricca::testing::TempDir dir;
    struct Run {
        Outcome outcome;
        std::string text;
    };
    // The size is passed apart from the bytes so that a case can announce a length the file does
    // not have.
    auto decode_file = [&](const std::string& bytes, std::size_t size) {
        auto path = dir.write("piece.csv", bytes);
        int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        moricca::statements::TextFeed feed;
        std::string out;
        // With room reserved for the largest output of that many bytes, the string does not have
        // to move while it fills up to that size.
        out.reserve(table.max_output(size));
        Run run{table.decode_file(fd, size, out, feed), {}};
        ::close(fd);
        // The text is kept for a decoded file only; after the other outcomes it stays empty.
        if (run.outcome == Outcome::decoded) run.text = out;
        return run;
    };
    // The shift moves the boundary through the tail. At 0 it falls before the first byte; at 1 it
    // splits 93 from FA, or CR from LF; at 2 it splits the pair that follows B1.
    for (std::size_t shift : {0, 1, 2, 3}) {
        for (const std::string tail : {"\x93\xFA,b\r\n", "\r\nb", "\r\rb", "\r", "\xB1\x93\xFA"}) {
            SCOPED_TRACE(testing::Message() << shift << " " << tail.size());
            // The x after the tail keeps the tail that is a single CR a lone CR, and the pair and
            // CR LF at the end show that decoding goes on correctly after the boundary.
            const std::string bytes = std::string(piece - shift, 'a') + tail + "x\x82\xA0\r\n";
            const Run run = decode_file(bytes, bytes.size());
            EXPECT_EQ(run.outcome, Outcome::decoded);
            EXPECT_TRUE(run.text == decode(bytes, Encoding::cp932));
        }
    }
    const std::string bytes = std::string(3 * piece, 'a') + "\x82\xA0";
    // The file ends one byte before the size announced.
    EXPECT_EQ(decode_file(bytes, bytes.size() + 1).outcome, Outcome::unread);
    // The file is one byte longer than announced. The announced part would end on the lead byte
    // 82, yet the outcome is about the size and not about the encoding.
    EXPECT_EQ(decode_file(bytes, bytes.size() - 1).outcome, Outcome::unread);
    // The size is right this time, so the lead byte left alone at the end is a fault of the text
    // and the file is refused.
    EXPECT_EQ(decode_file(bytes + "\x82", bytes.size() + 1).outcome, Outcome::refused);
    // A pair that CP932 does not define, placed as the first two bytes of the second piece with
    // the size announced correctly.
    EXPECT_EQ(decode_file(std::string(piece, 'a') + "\x85\x40", piece + 2).outcome,
              Outcome::refused);
}
