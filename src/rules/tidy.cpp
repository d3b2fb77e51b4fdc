#include "rules/tidy.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "rules/rule_file.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

std::string tidy_failure_text(std::string_view error) {
    return "kamoku.txt の整理に失敗: " + std::string(error);
}

int japanese_sort_group(std::string_view s) {
    if (s.empty()) return 4;
    std::size_t pos = 0;
    char32_t c = text::next_code_point(s, pos);
    if (c >= 0x4E00 && c <= 0x9FFF) return 0;
    if (c >= 0x3040 && c <= 0x309F) return 1;
    if (c >= 0x30A0 && c <= 0x30FF) return 2;
    return 3;
}

std::pair<int, std::string> get_japanese_sort_key(std::string_view s) {
    return {japanese_sort_group(s), std::string(s)};
}

RuleSet tidy_rules(const RuleSet& rules) {
    RuleSet tidy;
    for (const auto& [account, patterns] : rules) {
        std::vector<std::pair<int, std::string_view>> keys;
        std::unordered_set<std::string_view> seen;
        for (const auto& pattern : patterns) {
            std::string_view stripped = text::strip(pattern);
            if (stripped.empty() || stripped == "]") continue;
            if (!seen.insert(pattern).second) continue;
            keys.emplace_back(japanese_sort_group(pattern), pattern);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<std::string>& out = tidy[account];
        out.reserve(keys.size());
        for (const auto& key : keys) out.emplace_back(key.second);
    }
    return tidy;
}

std::string tidy_rule_text(const RuleSet& tidy, std::string_view timestamp) {
    std::vector<const RuleSet::Entry*> accounts;
    for (const auto& entry : tidy)
        if (!entry.second.empty()) accounts.push_back(&entry);
    std::sort(accounts.begin(), accounts.end(),
              [](const RuleSet::Entry* a, const RuleSet::Entry* b) { return a->first < b->first; });

    std::string out;
    out.append(RULE_FILE_TITLE).append("\n");
    out.append("# (整理日時: ").append(timestamp).append(")\n\n");
    for (const RuleSet::Entry* entry : accounts) {
        const auto& [account, patterns] = *entry;
        if (patterns.size() == 1) {
            out.append("[").append(account).append("=").append(patterns.front()).append("]\n\n");
            continue;
        }
        out.append("[").append(account).append("=\n");
        for (std::size_t i = 0; i < patterns.size(); ++i)
            out.append(patterns[i]).append(i + 1 < patterns.size() ? ":\n" : "\n");
        out.append("]\n\n");
    }
    return out;
}

std::string final_replacement(std::string_view text) {
    static constexpr std::string_view COLON = "：";
    std::string once = text::replace_all(text, "：:", COLON);
    std::string out;
    out.reserve(once.size());
    std::string_view rest = once;
    for (std::size_t at; (at = rest.find(COLON)) != std::string_view::npos;) {
        std::string_view after = rest.substr(at + COLON.size());
        std::size_t line_break = after.starts_with("\r\n") ? 2
                                 : after.starts_with('\n') ? 1
                                 : after.starts_with('\r') ? 1
                                                           : 0;
        bool before_close = line_break > 0 && after.substr(line_break).starts_with(']');
        out.append(rest.substr(0, at));
        if (!before_close) out.append(COLON);
        rest = after;
    }
    out.append(rest);
    return out;
}

std::string tidy_rule_file_text(const RuleSet& rules, std::string_view timestamp) {
    return final_replacement(tidy_rule_text(tidy_rules(rules), timestamp));
}

void tidy_rule_file(const std::filesystem::path& dir, std::string_view timestamp,
                    const std::function<const RuleSet&()>& reload, const text::Warn& warn) {
    const std::filesystem::path rule_path = dir / RULE_FILE_NAME;
    std::string previous = read_rule_text(rule_path);
    try {
        text::write_file_atomic(dir / RULE_BACKUP_NAME, text::to_platform_line_ends(previous));
    } catch (const std::exception& e) {
        warn("警告: バックアップファイルの作成に失敗: ", e);
    }

    const RuleSet& rules = reload();
    text::write_file_atomic(
        rule_path, text::to_platform_line_ends(tidy_rule_text(tidy_rules(rules), timestamp)));

    // The last pass reads the file it has just written, as a separate step whose
    // failure leaves that file in place.
    try {
        std::string written = text::read_file(rule_path);
        std::string replaced = final_replacement(written);
        if (replaced != written) text::write_file_atomic(rule_path, replaced);
    } catch (const std::exception& e) {
        warn("警告: kamoku.txt の最終置換処理に失敗: ", e);
    }
}

}  // namespace moricca::rules
