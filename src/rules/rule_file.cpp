#include "rules/rule_file.hpp"

#include "text/files.hpp"
#include "text/json.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

namespace {

std::string_view trim_char(std::string_view s, char c) {
    while (!s.empty() && s.front() == c) s.remove_prefix(1);
    while (!s.empty() && s.back() == c) s.remove_suffix(1);
    return s;
}

std::string_view trim_brackets(std::string_view s) {
    while (!s.empty() && (s.front() == '[' || s.front() == ']')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '[' || s.back() == ']')) s.remove_suffix(1);
    return s;
}

std::string_view trim_trailing(std::string_view s, char c) {
    while (!s.empty() && s.back() == c) s.remove_suffix(1);
    return s;
}

// Position of the first CR or LF at or after `start`, or the end of the text.
std::size_t line_end(std::string_view text, std::size_t start) {
    const char* p = text.data() + start;
    const char* end = text.data() + text.size();
    while (p != end && *p != '\n' && *p != '\r') ++p;
    return static_cast<std::size_t>(p - text.data());
}

}  // namespace

void split_patterns(std::string_view text, std::vector<std::string>& patterns) {
    for (;;) {
        std::size_t colon = text.find(':');
        std::string_view piece = text::strip(text.substr(0, colon));
        if (!piece.empty()) patterns.emplace_back(piece);
        if (colon == std::string_view::npos) return;
        text.remove_prefix(colon + 1);
    }
}

RuleSet parse_rule_file(std::string_view text) {
    RuleSet rules;
    // Points into `rules`; taken again whenever an account is added, which is the
    // only time the map's storage can move.
    std::vector<std::string>* open = nullptr;

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = line_end(text, start);
        std::string_view line = text::strip(text.substr(start, end - start));
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);

        if (line.empty()) continue;
        std::size_t equals = line.find('=');
        if (line.front() == '[' && equals != std::string_view::npos) {
            std::string_view name = text::strip(trim_char(line.substr(0, equals), '['));
            std::string_view pattern_text = line.substr(equals + 1);
            bool closed = line.back() == ']';
            if (closed) pattern_text = text::strip(trim_trailing(pattern_text, ']'));
            std::vector<std::string>& patterns = rules[name];
            split_patterns(pattern_text, patterns);
            open = closed ? nullptr : &patterns;
        } else if (line.front() == '[' && line.back() == ']') {
            open = &rules[text::strip(trim_brackets(line))];
        } else if (line == "]") {
            open = nullptr;
        } else if (open) {
            split_patterns(line, *open);
        }
    }
    return rules;
}

RuleSet read_rule_file(const std::filesystem::path& path) {
    return parse_rule_file(text::read_utf8_regular_file(path));
}

nlohmann::ordered_json rule_set_json(const RuleSet& rules) {
    // The accounts are distinct, so each is added as a new member.
    text::JsonBuilder builder;
    builder.start_object();
    for (const auto& [account, patterns] : rules) {
        std::string key = account;
        builder.key(key);
        builder.value(patterns);
    }
    builder.end_object();
    return builder.take();
}

std::size_t pattern_count(const RuleSet& rules) {
    std::size_t count = 0;
    for (const auto& [account, patterns] : rules) count += patterns.size();
    return count;
}

}  // namespace moricca::rules
