#pragma once
// A strict JSON reader that reports what it reads to a handler with the same events,
// in the same order and with the same values, as nlohmann's sax_parse does, but reads
// texts many bytes at a time and reuses one buffer for every string. It accepts
// exactly the documents nlohmann accepts (no comments, no trailing commas, any value
// at the top, nothing but white space after it). Where a text is not JSON it only
// says so: the caller asks nlohmann again when it needs the position and the message.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::text {

/// How a fast SAX parse ended.
enum class SaxResult {
    complete,      ///< the whole text was one JSON value and every event was accepted
    stopped,       ///< an event returned false; no further event was sent
    syntax_error,  ///< the text is not JSON; events before the fault were sent
};

/// How far a fast SAX parse has read, for a handler that plans ahead: one with a
/// member `void follow(const SaxProgress&)` is given it before the first event.
class SaxProgress {
public:
    SaxProgress(const char* const& at, std::string_view bytes)
        : at_(at), begin_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    /// Bytes read up to the end of the last token.
    std::size_t read() const { return static_cast<std::size_t>(at_ - begin_); }
    /// Bytes not yet read.
    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }

private:
    const char* const& at_;
    const char* begin_;
    const char* end_;
};

namespace json_sax_detail {

enum class Token {
    begin_array,
    end_array,
    begin_object,
    end_object,
    name_separator,
    value_separator,
    literal_true,
    literal_false,
    literal_null,
    value_string,
    value_unsigned,
    value_integer,
    value_float,
    end_of_input,
    error,
};

/// Splits a text into the tokens of nlohmann's lexer. A NUL byte outside a string
/// ends the input there, as it does for nlohmann.
class Lexer {
public:
    explicit Lexer(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            p_ += 3;
        else if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xEF)
            bad_start_ = true;
    }

    Token next() {
        if (bad_start_) return Token::error;
        skip_white_space();
        if (p_ == end_) return Token::end_of_input;
        // The tokens around every cell first, ahead of the jump table.
        if (*p_ == '"') {
            ++p_;
            return scan_string();
        }
        if (*p_ == ',') {
            ++p_;
            return Token::value_separator;
        }
        switch (*p_++) {
            case '[':
                return Token::begin_array;
            case ']':
                return Token::end_array;
            case '{':
                return Token::begin_object;
            case '}':
                return Token::end_object;
            case ':':
                return Token::name_separator;
            case ',':
                return Token::value_separator;
            case '"':
                return scan_string();
            case 't':
                return literal("rue", Token::literal_true);
            case 'f':
                return literal("alse", Token::literal_false);
            case 'n':
                return literal("ull", Token::literal_null);
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return scan_number(p_ - 1);
            case '\0':
                return Token::end_of_input;
            default:
                return Token::error;
        }
    }

    /// Where the next token starts to be looked for.
    const char* const& cursor() const { return p_; }
    /// The text of the last string token, for the handler to take.
    std::string& string() { return string_; }
    std::uint64_t unsigned_value() const { return unsigned_; }
    std::int64_t integer_value() const { return integer_; }
    double float_value() const { return float_; }
    /// The last number token as written.
    std::string& number_text() { return number_text_; }

private:
    /// Skips white space; runs of spaces (indentation) eight bytes at a time.
    void skip_white_space() {
        constexpr std::uint64_t SPACES = 0x2020202020202020ULL;
        const char* p = p_;
        while (true) {
            if (std::endian::native == std::endian::little && end_ - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                std::uint64_t others = word ^ SPACES;
                if (others == 0) {
                    p += 8;
                    continue;
                }
                p += std::countr_zero(others) / 8;
            } else {
                while (p != end_ && *p == ' ') ++p;
            }
            if (p == end_ || (*p != '\n' && *p != '\r' && *p != '\t')) break;
            ++p;
        }
        p_ = p;
    }

    Token literal(std::string_view rest, Token token) {
        if (static_cast<std::size_t>(end_ - p_) < rest.size() ||
            std::memcmp(p_, rest.data(), rest.size()) != 0)
            return Token::error;
        p_ += rest.size();
        return token;
    }

    /// The first byte from `p` on that is '"', '\\' or a control character, or `end_`.
    const char* find_special(const char* p) const {
        constexpr std::uint64_t ONES = 0x0101010101010101ULL;
        constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
        if constexpr (std::endian::native == std::endian::little) {
            while (end_ - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                // A byte sets its high bit in `hits` when it is below 0x20 or equal to
                // '"' or '\\'; borrows only ever mark bytes above a true hit, so the
                // lowest mark is exact.
                std::uint64_t quote = word ^ (ONES * '"');
                std::uint64_t backslash = word ^ (ONES * '\\');
                std::uint64_t hits =
                    ((word - ONES * 0x20) | (quote - ONES) | (backslash - ONES)) & ~word & HIGHS;
                if (hits) return p + std::countr_zero(hits) / 8;
                p += 8;
            }
        }
        while (p != end_ && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
        return p;
    }

    Token scan_string() {
        const char* special = find_special(p_);
        if (special != end_ && *special == '"') {
            string_.assign(p_, special);
            p_ = special + 1;
            return Token::value_string;
        }
        return scan_escaped_string(special);
    }

    Token scan_escaped_string(const char* special);
    Token scan_number(const char* start);

    const char* p_;
    const char* end_;
    bool bad_start_ = false;
    std::string string_;
    std::string number_text_;
    std::uint64_t unsigned_ = 0;
    std::int64_t integer_ = 0;
    double float_ = 0;
};

}  // namespace json_sax_detail

/// Reads `bytes` as one JSON document and sends its events to `handler`, which has
/// the member functions of nlohmann's SAX interface (null, boolean, number_integer,
/// number_unsigned, number_float, string, key, start_object, end_object, start_array, end_array;
/// parse_error and binary are never called). Containers are opened with std::size_t(-1) as their
/// size, as nlohmann does. No recursion: any depth of nesting is read. Strings are not checked for
/// UTF-8: the caller checks the encoding, before or alongside (where nlohmann refuses
/// a text that is not UTF-8, this reader passes its bytes on, safely).
template <class Handler>
SaxResult sax_parse_fast(std::string_view bytes, Handler& handler) {
    using json_sax_detail::Token;
    using Json = nlohmann::ordered_json;
    constexpr auto UNKNOWN_SIZE = static_cast<std::size_t>(-1);
    constexpr auto ERROR = SaxResult::syntax_error;
    constexpr auto STOPPED = SaxResult::stopped;

    json_sax_detail::Lexer lexer(bytes);
    SaxProgress progress(lexer.cursor(), bytes);
    if constexpr (requires { handler.follow(progress); }) handler.follow(progress);
    // One entry per open container: true for an array.
    std::vector<bool> open;
    Token token = lexer.next();
    bool closed = false;  // a container has just closed: look at the enclosing one
    while (true) {
        if (!closed) {
            switch (token) {
                case Token::begin_object:
                    if (!handler.start_object(UNKNOWN_SIZE)) return STOPPED;
                    if ((token = lexer.next()) == Token::end_object) {
                        if (!handler.end_object()) return STOPPED;
                        break;
                    }
                    if (token != Token::value_string) return ERROR;
                    if (!handler.key(lexer.string())) return STOPPED;
                    if (lexer.next() != Token::name_separator) return ERROR;
                    open.push_back(false);
                    token = lexer.next();
                    continue;
                case Token::begin_array:
                    if (!handler.start_array(UNKNOWN_SIZE)) return STOPPED;
                    if ((token = lexer.next()) == Token::end_array) {
                        if (!handler.end_array()) return STOPPED;
                        break;
                    }
                    open.push_back(true);
                    continue;
                case Token::value_string:
                    if (!handler.string(lexer.string())) return STOPPED;
                    break;
                case Token::value_unsigned:
                    if (!handler.number_unsigned(
                            static_cast<Json::number_unsigned_t>(lexer.unsigned_value())))
                        return STOPPED;
                    break;
                case Token::value_integer:
                    if (!handler.number_integer(
                            static_cast<Json::number_integer_t>(lexer.integer_value())))
                        return STOPPED;
                    break;
                case Token::value_float:
                    if (!handler.number_float(lexer.float_value(), lexer.number_text()))
                        return STOPPED;
                    break;
                case Token::literal_true:
                    if (!handler.boolean(true)) return STOPPED;
                    break;
                case Token::literal_false:
                    if (!handler.boolean(false)) return STOPPED;
                    break;
                case Token::literal_null:
                    if (!handler.null()) return STOPPED;
                    break;
                default:
                    return ERROR;
            }
        } else {
            closed = false;
        }

        // A whole value has been read.
        if (open.empty()) return lexer.next() == Token::end_of_input ? SaxResult::complete : ERROR;
        token = lexer.next();
        if (open.back()) {
            if (token == Token::value_separator) {
                token = lexer.next();
                continue;
            }
            if (token != Token::end_array) return ERROR;
            if (!handler.end_array()) return STOPPED;
        } else {
            if (token == Token::value_separator) {
                if (lexer.next() != Token::value_string) return ERROR;
                if (!handler.key(lexer.string())) return STOPPED;
                if (lexer.next() != Token::name_separator) return ERROR;
                token = lexer.next();
                continue;
            }
            if (token != Token::end_object) return ERROR;
            if (!handler.end_object()) return STOPPED;
        }
        open.pop_back();
        closed = true;
    }
}

}  // namespace moricca::text
