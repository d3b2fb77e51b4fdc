#include "rules/key_file.hpp"

#include <algorithm>
#include <vector>

#include "text/files.hpp"
#include "text/secrets.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

namespace {
// The length of the white-space character at the start of `s`, or 0 (also when the
// bytes there are not UTF-8).
std::size_t leading_white_space(std::string_view s) {
    for (std::size_t length = 1; length <= 4 && length <= s.size(); ++length) {
        std::string_view piece = s.substr(0, length);
        if (!text::is_valid_utf8(piece)) continue;
        std::size_t pos = 0;
        return text::is_white_space(text::next_code_point(piece, pos)) ? length : 0;
    }
    return 0;
}

// The same at the end of `s`.
std::size_t trailing_white_space(std::string_view s) {
    for (std::size_t length = 1; length <= 4 && length <= s.size(); ++length) {
        std::string_view piece = s.substr(s.size() - length);
        if (!text::is_valid_utf8(piece)) continue;
        std::size_t pos = 0;
        return text::is_white_space(text::next_code_point(piece, pos)) ? length : 0;
    }
    return 0;
}

// text::strip for bytes that need not be UTF-8: white space is removed at both ends
// up to the first byte that is not part of a white-space character.
std::string_view strip_any(std::string_view s) {
    while (std::size_t n = leading_white_space(s)) s.remove_prefix(n);
    while (std::size_t n = trailing_white_space(s)) s.remove_suffix(n);
    return s;
}

// The entry a line prefix sets.
struct Entry {
    std::string_view prefix;
    std::string ApiKeys::*member;
    bool secret;
};
constexpr Entry ENTRIES[] = {
    {OPENAI_KEY_PREFIX, &ApiKeys::openai, true},
    {GEMINI_KEY_PREFIX, &ApiKeys::gemini, true},
    {LOCAL_KEY_PREFIX, &ApiKeys::local, true},
    {LOCAL_BASE_PREFIX, &ApiKeys::local_api_base, false},
    {LOCAL_MODEL_PREFIX, &ApiKeys::local_model, false},
    {BATCH_SIZE_PREFIX, &ApiKeys::ai_batch_size, false},
};

// Calls `use(entry, value)` for each line of `content` that sets an entry, in order.
// Also takes lines that are not UTF-8, for redact_keys.
template <class Use>
void for_each_key_line(std::string_view content, Use&& use) {
    for (std::string_view raw : text::split_lines(content)) {
        std::string_view line = strip_any(raw);
        for (const Entry& entry : ENTRIES)
            if (line.starts_with(entry.prefix)) {
                std::string_view rest = line.substr(entry.prefix.size());
                use(entry, strip_any(rest));
            }
    }
}
}  // namespace

void apply_key_file(std::string_view text, ApiKeys& keys) {
    for_each_key_line(text, [&](const Entry& entry, std::string_view value) {
        keys.*entry.member = std::string(value);
    });
}

std::optional<KeyFileBreak> apply_key_file_bytes(std::string_view bytes, ApiKeys& keys) {
    std::string_view content = text::skip_bom(bytes);
    std::size_t valid = text::valid_utf8_prefix(content);
    if (valid == content.size()) {
        apply_key_file(content, keys);
        return std::nullopt;
    }
    // The bad byte is never a line end, so the lines before it end at the last
    // CR or LF before it.
    std::size_t last_end =
        valid == 0 ? std::string_view::npos : content.find_last_of("\r\n", valid - 1);
    std::string_view complete =
        content.substr(0, last_end == std::string_view::npos ? 0 : last_end + 1);
    apply_key_file(complete, keys);
    return KeyFileBreak{text::split_lines(complete).size() + 1,
                        bytes.size() - content.size() + valid};
}

void read_key_file(const std::filesystem::path& path, ApiKeys& keys) {
    const std::string bytes = text::read_regular_file(path);
    if (auto where = apply_key_file_bytes(bytes, keys))
        throw text::FileError(text::FileError::Kind::not_utf8, path)
            .at(where->line, where->offset + 1);
}

std::string redact_keys(std::string message, std::string_view content) {
    std::vector<std::string_view> values;
    for_each_key_line(content, [&](const Entry& entry, std::string_view value) {
        if (entry.secret && !value.empty()) values.push_back(value);
    });
    return text::mask_secrets(message, values);
}

}  // namespace moricca::rules
