#include "text/json_sax.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_events.hpp"

namespace moricca::text {
namespace {

using testing::fast_events;
using testing::fast_events_by_line;
using testing::library_events;

struct Case {
    const char* what;
    std::string text;
};

std::string nested(std::size_t levels, std::string_view inner = "") {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// Each text is read by both readers; the events, their values and how the reading
// ended must agree.
const std::vector<Case>& documents() {
    static const std::vector<Case> cases = {
        // Values at the top and white space around them.
        {"null", "null"},
        {"true", "true"},
        {"false", " \t\r\nfalse\r\n "},
        {"string", "\"x\""},
        {"empty string", "\"\""},
        {"empty array", "[]"},
        {"empty object", "{}"},
        {"empty containers inside", R"({"a":[],"b":{},"c":[[],{}]})"},
        {"white space everywhere", " [ 1 , { \"a\" : [ ] } , \"x\" ] "},
        {"project layout",
         "{\r\n  \"datasets\": {\r\n    \"明細\": {\r\n      \"data\": [\r\n"
         "        [\r\n          \"a\",\r\n          \"\"\r\n        ]\r\n"
         "      ]\r\n    }\r\n  }\r\n}"},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}"},
        {"byte-order mark then space", "\xEF\xBB\xBF  []"},
        {"space then byte-order mark", " \xEF\xBB\xBF[]"},
        {"broken byte-order mark", "\xEF\xBC\x81"},
        {"byte-order mark alone", "\xEF\xBB\xBF"},
        {"repeated key", R"({"a":1,"a":2})"},
        // Strings.
        {"short escapes", R"("\" \\ \/ \b \f \n \r \t")"},
        {"unicode escapes", R"(["\u0041\u00e9\u3042\uFFFF", "\u0000"])"},
        {"surrogate pair", R"("\uD83D\uDE00 \ud83d\ude00")"},
        {"lone high surrogate", R"("\uD83D")"},
        {"high surrogate then text", R"("\uD83Dx")"},
        {"high surrogate then other escape", R"("\uD83D\n")"},
        {"high surrogate then high surrogate", R"("\uD83D\uD83D")"},
        {"high surrogate then short escape", R"("\uD83D\u12")"},
        {"lone low surrogate", R"("\uDE00")"},
        {"short unicode escape", R"("\u12")"},
        {"bad hex digit", R"("\u12G4")"},
        {"unknown escape", R"("\x")"},
        {"escape at the end", "\"\\"},
        {"raw control character", "\"a\x01z\""},
        {"raw tab", "\"a\tb\""},
        {"raw line break", "\"a\nb\""},
        {"raw NUL in a string", std::string("\"a\0b\"", 5)},
        {"DEL is allowed", "\"\x7F\""},
        {"non-ASCII text", "\"ｺﾝﾋﾞﾆｴﾝｽｽﾄｱ 新宿店 😀\""},
        {"long text with a late escape", "\"" + std::string(100, 'x') + "\\n" + "yz\""},
        {"long text with a late quote", "[\"" + std::string(37, 'q') + "\",\"\"]"},
        {"escapes next to each other", R"("\n\n\"\\\u0041")"},
        {"unterminated string", "\"abc"},
        {"unterminated long string", "\"" + std::string(40, 'a')},
        {"unterminated after escape", "\"a\\n"},
        {"key with escapes", R"({"\u3042\n":true})"},
        // Numbers of every shape.
        {"zero", "0"},
        {"minus zero", "-0"},
        {"minus zero float", "-0.0"},
        {"fraction", "1.5"},
        {"exponents", "[1e2, 1E2, 1e+2, 1e-2, 0e0, -0E-0, 2.50e+10]"},
        {"largest unsigned", "18446744073709551615"},
        {"just past unsigned", "18446744073709551616"},
        {"smallest integer", "-9223372036854775808"},
        {"just past integer", "-9223372036854775809"},
        {"huge integer", "123456789012345678901234567890123456789"},
        {"many digits", "0.1000000000000000055511151231257827021181583404541015625"},
        {"overflow", "1e400"},
        {"negative overflow", "[-1e400]"},
        {"largest double", "1.7976931348623157e308"},
        {"just past largest double", "1.7976931348623159e308"},
        {"underflow to zero", "1e-400"},
        {"negative underflow", "-1e-400"},
        {"smallest subnormal", "4.9406564584124654e-324"},
        {"half the smallest subnormal", "2.4703282292062327e-324"},
        {"over half the smallest subnormal", "2.4703282292062328e-324"},
        {"leading zero", "01"},
        {"leading zero in array", "[01]"},
        {"minus alone", "-"},
        {"minus then letter", "-a"},
        {"plus sign", "+1"},
        {"dot without digits", "1."},
        {"dot first", ".5"},
        {"exponent without digits", "1e"},
        {"exponent sign without digits", "1e+"},
        {"two dots", "1.2.3"},
        {"hex", "0x10"},
        {"number then letter", "[1x]"},
        {"infinity", "Infinity"},
        {"NaN", "NaN"},
        // Structure.
        {"deep nesting", nested(100'000)},
        {"deep objects",
         [] {
             std::string text;
             for (int i = 0; i < 1000; ++i) text += "{\"a\":";
             return text + "1" + std::string(1000, '}');
         }()},
        {"unclosed deep nesting", std::string(1000, '[')},
        {"trailing comma in array", "[1,]"},
        {"trailing comma in object", R"({"a":1,})"},
        {"missing comma", "[1 2]"},
        {"missing colon", R"({"a" 1})"},
        {"key not a string", "{1:2}"},
        {"second key not a string", R"({"a":1,2:3})"},
        {"missing value", R"({"a":})"},
        {"wrong closer", "[1}"},
        {"wrong closer for object", R"({"a":1])"},
        {"closer alone", "]"},
        {"comma alone", ","},
        {"colon in array", "[1:2]"},
        {"comment", "/* c */ 1"},
        {"single quotes", "'a'"},
        // The end of the text.
        {"empty text", ""},
        {"white space only", " \r\n\t"},
        {"garbage after the value", "{} x"},
        {"second value", "1 2"},
        {"second container", "[] []"},
        {"NUL after the value ends the text", std::string("[1]\0 garbage", 12)},
        {"NUL alone", std::string("\0", 1)},
        {"NUL inside an array", std::string("[\0]", 3)},
        {"NUL after a number", std::string("12\0", 3)},
        {"truncated literal", "tru"},
        {"literal with more letters", "truex"},
        {"misspelt literal", "nul1"},
        {"truncated array", "[1,"},
        {"truncated object", R"({"a":)"},
        {"truncated key", R"({"a)"},
        {"truncated after key", R"({"a")"},
        {"form feed is not white space", "\f1"},
        {"non-breaking space is not white space",
         "\xC2\xA0"
         "1"},
    };
    return cases;
}

TEST(SaxParseFast, SendsTheLibrarysEvents) {
    for (const auto& [what, text] : documents()) {
        SCOPED_TRACE(what);
        EXPECT_EQ(fast_events(text), library_events(text));
    }
}

TEST(SaxParseFast, ReadsTheSameALineAtATime) {
    for (const auto& [what, text] : documents()) {
        SCOPED_TRACE(what);
        EXPECT_EQ(fast_events_by_line(text), library_events(text));
    }
}

TEST(SaxParseFast, ALineBreakAnywhere) {
    // A line break put at every place of each short text, inside tokens too: read a
    // line at a time, no token may be cut in two.
    for (const auto& [what, text] : documents()) {
        if (text.size() > 200) continue;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            std::string broken = text.substr(0, at) + "\n" + text.substr(at);
            SCOPED_TRACE(std::string(what) + ", line break at " + std::to_string(at));
            auto expected = library_events(broken);
            EXPECT_EQ(fast_events_by_line(broken), expected);
            EXPECT_EQ(fast_events(broken), expected);
        }
    }
}

TEST(SaxParseFast, StopsWhereTheHandlerSaysSo) {
    // Stopping at each event in turn: nothing is sent after the refused event, and a
    // fault later in the text does not matter once the handler has stopped.
    for (const auto& [what, text] : documents()) {
        if (text.size() > 1000) continue;
        std::size_t events = library_events(text).size();
        for (std::size_t stop = 0; stop < events; ++stop) {
            SCOPED_TRACE(std::string(what) + ", stopping at event " + std::to_string(stop));
            EXPECT_EQ(fast_events(text, stop), library_events(text, stop));
        }
    }
}

TEST(SaxParseFast, EveryPrefixOfADocument) {
    // Texts cut anywhere, also inside escapes, numbers and literals.
    const std::string text =
        R"({"k\u00e9y": [true, false, null, -12.5e-3, 7, -3, "a\"b\\c\uD83D\uDE00"], )"
        R"("": {"x": [[], {}]}})";
    for (std::size_t size = 0; size <= text.size(); ++size) {
        std::string cut = text.substr(0, size);
        SCOPED_TRACE(cut);
        EXPECT_EQ(fast_events(cut), library_events(cut));
    }
}

TEST(SaxParseFast, StringsOfEveryLengthAroundTheWordSize) {
    // A special byte at every offset of the first few eight-byte words.
    for (std::size_t length = 0; length < 20; ++length) {
        for (std::string special : {"\"", "\\n", "\x1F", "\x7F", "\xC3\xA9"}) {
            std::string text = "[\"" + std::string(length, 'a') + special + "b\"]";
            SCOPED_TRACE(text);
            EXPECT_EQ(fast_events(text), library_events(text));
        }
    }
}

TEST(SaxParseFast, WhiteSpaceRunsOfEveryLength) {
    // Indentation is skipped a word at a time: runs around the word size, mixed
    // with line breaks and tabs, and ending at the end of the text.
    for (std::size_t spaces = 0; spaces < 20; ++spaces) {
        for (std::string_view around : {"", "\r\n", "\t", "\n \t"}) {
            std::string run = std::string(around) + std::string(spaces, ' ') + std::string(around);
            for (const std::string& text : {"[" + run + "1" + run + "," + run + "\"a\"]" + run,
                                            run + "{" + run + "}", run + "x" + run}) {
                SCOPED_TRACE(text);
                EXPECT_EQ(fast_events(text), library_events(text));
            }
        }
    }
}

/// Writes down how far reading had come at each event.
struct ProgressRecorder : testing::JsonEventRecorder {
    const SaxProgress* progress = nullptr;
    std::vector<std::size_t> read;
    std::vector<std::size_t> left;

    void follow(const SaxProgress& p) { progress = &p; }
    bool note() {
        read.push_back(progress->read());
        left.push_back(progress->left());
        return true;
    }
    bool start_object(std::size_t) { return note(); }
    bool end_object() { return note(); }
    bool start_array(std::size_t) { return note(); }
    bool end_array() { return note(); }
    bool key(std::string&) { return note(); }
    bool string(std::string&) { return note(); }
    bool number_unsigned(Json::number_unsigned_t) { return note(); }
};

TEST(SaxParseFast, ShowsHowFarItHasRead) {
    // Each event comes once its token has been read, and no further.
    const std::string text = R"({"a": [1, "xy"]} )";
    ProgressRecorder recorder;
    EXPECT_EQ(sax_parse_fast(text, recorder), SaxResult::complete);
    EXPECT_EQ(recorder.read, (std::vector<std::size_t>{1, 4, 7, 8, 14, 15, 16}));
    for (std::size_t i = 0; i < recorder.read.size(); ++i)
        EXPECT_EQ(recorder.read[i] + recorder.left[i], text.size());

    // Read a line at a time, the places count from the start of the whole text.
    const std::string lines = "{\"a\":\n [1,\n\n \"xy\"]\n}\n";
    ProgressRecorder whole;
    ProgressRecorder by_line;
    testing::LinePieces pieces(lines);
    EXPECT_EQ(sax_parse_fast(lines, whole), SaxResult::complete);
    EXPECT_EQ(sax_parse_fast(pieces, lines.size(), by_line), SaxResult::complete);
    EXPECT_EQ(by_line.read, whole.read);
    EXPECT_EQ(by_line.left, whole.left);
}

}  // namespace
}  // namespace moricca::text
