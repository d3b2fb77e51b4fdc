#include "rules/key_file.hpp"

#include <algorithm>
#include <vector>

#include "text/unicode.hpp"

namespace moricca::rules {

namespace {
std::string_view strip_ascii(std::string_view s) {
    constexpr std::string_view blanks = " \t\v\f\x1c\x1d\x1e\x1f";
    std::size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

// Calls `use(prefix, value)` for each key line of `content`, in order. Also takes
// lines that are not UTF-8 (stripped of ASCII blanks only), for redact_keys.
template <class Use>
void for_each_key_line(std::string_view content, Use&& use) {
    for (std::string_view raw : text::split_lines(content)) {
        std::string_view line = text::is_valid_utf8(raw) ? text::strip(raw) : strip_ascii(raw);
        for (std::string_view prefix : {OPENAI_KEY_PREFIX, GEMINI_KEY_PREFIX})
            if (line.starts_with(prefix)) {
                std::string_view rest = line.substr(prefix.size());
                use(prefix, text::is_valid_utf8(rest) ? text::strip(rest) : strip_ascii(rest));
            }
    }
}
}  // namespace

void apply_key_file(std::string_view text, ApiKeys& keys) {
    for_each_key_line(text, [&](std::string_view prefix, std::string_view value) {
        (prefix == OPENAI_KEY_PREFIX ? keys.openai : keys.gemini) = std::string(value);
    });
}

std::string redact_keys(std::string message, std::string_view content) {
    std::vector<std::string_view> values;
    for_each_key_line(content, [&](std::string_view, std::string_view value) {
        if (!value.empty()) values.push_back(value);
    });
    // Longest first, so a key that contains another is hidden whole.
    std::sort(values.begin(), values.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    for (std::string_view value : values) message = text::replace_all(message, value, "***");
    return message;
}

}  // namespace moricca::rules
