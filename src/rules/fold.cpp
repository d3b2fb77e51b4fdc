#include "rules/fold.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <stdexcept>

#include "text/unicode.hpp"

namespace moricca::rules {

namespace {

constexpr char32_t LONG_VOWEL_MARK = U'\u30FC';

bool is_dash(char32_t c) {
    return c == U'-' || (c >= U'\u2010' && c <= U'\u2015') || c == U'\u2212';
}

// Hiragana and its iteration marks sit 0x60 below their katakana.
char32_t to_katakana(char32_t c) {
    if ((c >= U'\u3041' && c <= U'\u3096') || c == U'\u309D' || c == U'\u309E') return c + 0x60;
    return c;
}

// The steps after the normalisation, one code point at a time.
void append_folded(std::string& out, char32_t c) {
    if (c == U'{' || text::is_white_space(c)) return;
    if (is_dash(c)) c = LONG_VOWEL_MARK;
    text::append_utf8(out, to_katakana(c));
}

const icu::Normalizer2& nfkc_casefold() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status) || !normalizer)
        throw std::runtime_error("ICU NFKC_Casefold data is missing");
    return *normalizer;
}

}  // namespace

std::string fold_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        // NFKC with case folding changes nothing in ASCII but the upper-case letters.
        for (char c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            append_folded(out, static_cast<unsigned char>(c));
        }
        return out;
    }
    static const icu::Normalizer2& normalizer = nfkc_casefold();
    const std::string valid = text::make_valid_utf8(name);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString normalised =
        normalizer.normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                 valid.data(), static_cast<int32_t>(valid.size()))),
                             status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU normalisation failed");
    for (int32_t i = 0; i < normalised.length();) {
        const UChar32 c = normalised.char32At(i);
        append_folded(out, static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

}  // namespace moricca::rules
