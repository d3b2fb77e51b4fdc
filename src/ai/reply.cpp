#include "ai/reply.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <memory>
#include <optional>

#include "ai/client.hpp"
#include "text/json.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t EXCERPT_CODE_POINTS = 500;

// The fenced-block expression "```json\s*(\{.*?\})\s*```" (dot matching line breaks,
// white space as the rest of the system counts it) is searched in two linear steps
// instead of one: its lazy middle makes a direct search quadratic on answers with many
// unclosed fences. The leftmost match begins at the first fence followed by white space
// and "{"; its capture ends at the first later "}" followed by white space and a closing
// fence. When that first fence has no such "}" after it, no later fence has either.
// ICU's \s lacks U+001C-U+001F.
constexpr const char* FENCE_OPEN_PATTERN = R"(```json[\s\x{1c}-\x{1f}]*\{)";
constexpr const char* FENCE_CLOSE_PATTERN = R"(\}[\s\x{1c}-\x{1f}]*```)";
constexpr const char* BRACE_PATTERN = R"(\{[^{}]*(?:\{[^{}]*\}[^{}]*)*\})";

std::unique_ptr<icu::RegexPattern> compile(const char* source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, parse_error, status));
    if (U_FAILURE(status))
        throw std::logic_error(std::string("bad pattern: ") + u_errorName(status));
    return pattern;
}

const icu::RegexPattern& fence_open() {
    static const auto pattern = compile(FENCE_OPEN_PATTERN);
    return *pattern;
}
const icu::RegexPattern& fence_close() {
    static const auto pattern = compile(FENCE_CLOSE_PATTERN);
    return *pattern;
}
const icu::RegexPattern& brace_block() {
    static const auto pattern = compile(BRACE_PATTERN);
    return *pattern;
}

void check(UErrorCode status) {
    if (U_FAILURE(status))
        throw AiError(std::string("AIの応答を検索できませんでした: ") + u_errorName(status));
}

struct Match {
    int32_t start;
    int32_t end;
};

// The leftmost match of `pattern` in `input` at or after `from`.
std::optional<Match> search(const icu::RegexPattern& pattern, const icu::UnicodeString& input,
                            int32_t from) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    check(status);
    bool found = matcher->find(from, status);
    check(status);
    if (!found) return std::nullopt;
    Match match{matcher->start(status), matcher->end(status)};
    check(status);
    return match;
}

std::string utf8_of(const icu::UnicodeString& input, int32_t start, int32_t end) {
    std::string out;
    input.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

bool is_line_break(char32_t c) {
    switch (c) {
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

bool has_line_break(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();)
        if (is_line_break(text::next_code_point(s, pos))) return true;
    return false;
}

}  // namespace

std::string find_json_text(std::string_view raw) {
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(raw.data(), static_cast<int32_t>(raw.size())));
    if (auto open = search(fence_open(), input, 0)) {
        int32_t brace = open->end - 1;
        if (auto close = search(fence_close(), input, brace + 1))
            return utf8_of(input, brace, close->start + 1);
    }
    if (auto block = search(brace_block(), input, 0))
        return utf8_of(input, block->start, block->end);
    throw AiError(NO_JSON_TEXT);
}

Json parse_classifications(std::string_view raw) {
    Json value = text::parse_json(find_json_text(raw));
    if (!value.is_object()) throw AiError("AIの応答のJSONがオブジェクトではありません");
    return value;
}

std::string raw_excerpt(std::string_view raw) {
    return std::string(text::first_code_points(raw, EXCERPT_CODE_POINTS)) + "...";
}

std::string pair_problem(std::string_view shop, std::string_view account) {
    if (text::is_blank(shop)) return "店名が空です";
    if (has_line_break(shop)) return "店名に改行が含まれています";
    // The reader cuts patterns at every ":": one shop would become several rules.
    if (shop.find(':') != std::string_view::npos) return "店名に「:」が含まれています";
    // The reader drops every "]" at the end of a block line's last name.
    if (text::strip(shop).ends_with(']')) return "店名の末尾に「]」があります";
    if (text::is_blank(account)) return "科目が空です";
    if (has_line_break(account)) return "科目に改行が含まれています";
    if (account.find('=') != std::string_view::npos) return "科目に「=」が含まれています";
    std::string_view name = text::strip(account);
    if (name.starts_with('[') || name.starts_with(']') || name.ends_with('[') ||
        name.ends_with(']'))
        return "科目の先頭または末尾に「[」「]」があります";
    return {};
}

ReviewRows build_review_rows(const Json& classifications, const std::vector<std::string>& secrets) {
    if (!classifications.is_object()) throw AiError("AIの応答のJSONがオブジェクトではありません");
    ReviewRows rows;
    rows.reserve(classifications.size());
    const Redactor redact(secrets);
    for (const auto& [shop, value] : classifications.items()) {
        ReviewRow row;
        row.shop = shop;
        if (value.is_string()) {
            row.account = value.get<std::string>();
            row.reason = pair_problem(row.shop, row.account);
        } else {
            row.account = value.dump(-1, ' ', false, Json::error_handler_t::replace);
            row.account_is_text = false;
            row.reason = NOT_TEXT_REASON;
        }
        // A key the model repeated must neither be shown nor reach the rule file.
        std::string shop_shown = redact(row.shop);
        std::string account_shown = redact(row.account);
        if (shop_shown != row.shop || account_shown != row.account) {
            row.shop = std::move(shop_shown);
            row.account = std::move(account_shown);
            if (!row.account_is_text && !Json::accept(row.account)) row.account_is_text = true;
            row.reason = HOLDS_KEY_REASON;
        }
        if (!row.reason.empty()) {
            row.reason = std::string(NEVER_APPENDED) + row.reason;
            row.ticked = false;
            row.enabled = false;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

ReviewRows build_review_rows(const Classifications& classifications) {
    return build_review_rows(classifications.object, classifications.secrets);
}

}  // namespace moricca::ai
