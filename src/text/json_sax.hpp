#pragma once
// A strict JSON reader that reports what it reads to a handler with the same events,
// in the same order and with the same values, as nlohmann's sax_parse does, but reads
// texts many bytes at a time and reuses one buffer for every string. It accepts
// exactly the documents nlohmann accepts (no comments, no trailing commas, any value
// at the top, nothing but white space after it). Where a text is not JSON it only
// says so: the caller asks nlohmann again when it needs the position and the message.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "text/json_string_bytes.hpp"

namespace moricca::text {

/// How a fast SAX parse ended.
enum class SaxResult {
    complete,      ///< the whole text was one JSON value and every event was accepted
    stopped,       ///< an event returned false; no further event was sent
    syntax_error,  ///< the text is not JSON; events before the fault were sent
};

/// A text that arrives in pieces, so that a long one is read without being held
/// whole. Each piece directly follows the one before and ends just after a line
/// break, or is the rest of the text. No token holds a raw line break (a text with
/// one inside a string is not JSON), so no token is ever cut in two.
class SaxSource {
public:
    virtual ~SaxSource() = default;
    /// The next piece; empty once the text has ended. It stays in place until the
    /// next call.
    virtual std::string_view next_piece() = 0;
};

namespace json_sax_detail {
class Lexer;
}

/// How far a fast SAX parse has read, for a handler that plans ahead: one with a
/// member `void follow(const SaxProgress&)` is given it before the first event.
class SaxProgress {
public:
    SaxProgress(const json_sax_detail::Lexer& lexer, std::size_t size)
        : lexer_(lexer), size_(size) {}
    /// Bytes read up to the end of the last token.
    std::size_t read() const;
    /// Bytes not yet read (of the size the text was said to have).
    std::size_t left() const { return size_ - std::min(read(), size_); }

private:
    const json_sax_detail::Lexer& lexer_;
    std::size_t size_;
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
    /// Reads `bytes`, then the further pieces of `source` if there is one.
    explicit Lexer(std::string_view bytes, SaxSource* source = nullptr)
        : p_(bytes.data()), begin_(p_), end_(bytes.data() + bytes.size()), source_(source) {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            p_ += 3;
        else if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xEF)
            bad_start_ = true;
    }

    Token next() {
        if (bad_start_) return Token::error;
        skip_white_space();
        while (p_ == end_) {
            if (!source_ || !next_piece()) return Token::end_of_input;
            skip_white_space();
        }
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

    /// Bytes read up to the end of the last token.
    std::size_t offset() const { return base_ + static_cast<std::size_t>(p_ - begin_); }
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
    const char* find_special(const char* p) const { return find_json_special(p, end_); }

    Token scan_string() {
        const char* special = find_special(p_);
        if (special != end_ && *special == '"') {
            string_.assign(p_, special);
            p_ = special + 1;
            return Token::value_string;
        }
        return scan_escaped_string(special);
    }

    bool next_piece() {
        base_ += static_cast<std::size_t>(end_ - begin_);
        std::string_view piece = source_->next_piece();
        if (piece.empty()) {
            source_ = nullptr;
            begin_ = p_ = end_;
            return false;
        }
        begin_ = p_ = piece.data();
        end_ = p_ + piece.size();
        return true;
    }

    Token scan_escaped_string(const char* special);
    Token scan_number(const char* start);

    const char* p_;
    /// The piece being read, and the offset of its start in the whole text.
    const char* begin_;
    const char* end_;
    std::size_t base_ = 0;
    SaxSource* source_;
    bool bad_start_ = false;
    std::string string_;
    std::string number_text_;
    std::uint64_t unsigned_ = 0;
    std::int64_t integer_ = 0;
    double float_ = 0;
};

template <class Handler>
SaxResult drive(Lexer& lexer, std::size_t size, Handler& handler) {
    using Json = nlohmann::ordered_json;
    constexpr auto UNKNOWN_SIZE = static_cast<std::size_t>(-1);
    constexpr auto ERROR = SaxResult::syntax_error;
    constexpr auto STOPPED = SaxResult::stopped;

    SaxProgress progress(lexer, size);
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

}  // namespace json_sax_detail

/// Reads `bytes` as one JSON document and sends its events to `handler`, which has
/// the member functions of nlohmann's SAX interface (null, boolean, number_integer,
/// number_unsigned, number_float, string, key, start_object, end_object,
/// start_array, end_array; parse_error and binary are never called). Containers are
/// opened with std::size_t(-1) as their size, as nlohmann does. No recursion: any
/// depth of nesting is read. Strings are not checked for UTF-8: the caller checks
/// the encoding, before or alongside (where nlohmann refuses a text that is not
/// UTF-8, this reader passes its bytes on, safely).
template <class Handler>
SaxResult sax_parse_fast(std::string_view bytes, Handler& handler) {
    json_sax_detail::Lexer lexer(bytes);
    return json_sax_detail::drive(lexer, bytes.size(), handler);
}

/// As above, for a text read piece by piece from `source`; `size` is its expected
/// length, for SaxProgress.
template <class Handler>
SaxResult sax_parse_fast(SaxSource& source, std::size_t size, Handler& handler) {
    json_sax_detail::Lexer lexer(source.next_piece(), &source);
    return json_sax_detail::drive(lexer, size, handler);
}

inline std::size_t SaxProgress::read() const { return lexer_.offset(); }

}  // namespace moricca::text
