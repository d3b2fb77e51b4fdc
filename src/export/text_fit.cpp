#include "export/text_fit.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>

#include "export/cp932.hpp"
#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

// Look-alikes for characters CP932 lacks whose NFKC form it lacks too.
const std::map<char32_t, std::string_view> LOOK_ALIKES = {
    {U'\u2013', "-"},  {U'\u2014', "―"},   {U'\u2212', "－"},     {U'\u301C', "～"},
    {U'\u2018', "'"},  {U'\u2019', "'"},   {U'\u201C', "\""},     {U'\u201D', "\""},
    {U'\u2022', "・"}, {U'\u00A2', "￠"},  {U'\u00A3', "￡"},     {U'\u00AC', "￢"},
    {U'\u2016', "∥"},  {U'\u20AC', "EUR"}, {U'\U00020BB7', "吉"}, {U'\u9DD7', "鴎"},
};

constexpr std::string_view SUBSTITUTE = "〓";

bool is_control(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

bool in_cp932(std::string_view utf8) { return !utf8.empty() && to_cp932(utf8).has_value(); }

std::string normalized(const icu::Normalizer2* normalizer, std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    if (!normalizer) return {};
    icu::UnicodeString out = normalizer->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size())), status);
    if (U_FAILURE(status)) return {};
    std::string result;
    out.toUTF8String(result);
    return result;
}

// The letters of `utf8` without their accents: the decomposed form without its
// combining marks.
std::string without_marks(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string decomposed = normalized(icu::Normalizer2::getNFKDInstance(status), utf8);
    std::string out;
    for (std::size_t pos = 0; pos < decomposed.size();) {
        const char32_t c = text::next_code_point(decomposed, pos);
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) text::append_utf8(out, c);
    }
    return out;
}

std::string substitute_for(char32_t c) {
    std::string one;
    text::append_utf8(one, c);
    UErrorCode status = U_ZERO_ERROR;
    if (std::string nfkc = normalized(icu::Normalizer2::getNFKCInstance(status), one);
        nfkc != one && in_cp932(nfkc))
        return nfkc;
    if (std::string plain = without_marks(one); plain != one && in_cp932(plain)) return plain;
    if (auto it = LOOK_ALIKES.find(c); it != LOOK_ALIKES.end()) return std::string(it->second);
    return std::string(SUBSTITUTE);
}

std::size_t width_of(char32_t c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2; }

}  // namespace

bool replace_controls(std::string& text) {
    std::string out;
    bool replaced = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = text::next_code_point(text, pos);
        if (is_control(c)) {
            out += ' ';
            replaced = true;
        } else {
            text::append_utf8(out, c);
        }
    }
    if (replaced) text = std::move(out);
    return replaced;
}

bool replace_for_hledger(std::string& text) {
    bool replaced = replace_controls(text);
    if (text.find(';') != std::string::npos) {
        text = text::replace_all(text, ";", "；");
        replaced = true;
    }
    return replaced;
}

bool replace_outside_cp932(std::string& text) {
    if (to_cp932(text)) return false;
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(text, pos);
        const std::string_view one(text.data() + start, pos - start);
        if (c < 0x80 || in_cp932(one))
            out += one;
        else
            out += substitute_for(c);
    }
    text = std::move(out);
    return true;
}

std::size_t cp932_width(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();)
        width += width_of(text::next_code_point(text, pos));
    return width;
}

bool cut_to_width(std::string& text, std::size_t limit) {
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        width += width_of(text::next_code_point(text, pos));
        if (width > limit) {
            text.resize(start);
            return true;
        }
    }
    return false;
}

}  // namespace moricca::exports
