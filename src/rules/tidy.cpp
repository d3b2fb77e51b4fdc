#include "rules/tidy.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "rules/rule_file.hpp"
#include "rules/rule_writes.hpp"
#include "text/file_lock.hpp"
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

namespace {

// The accounts a rewrite writes: those with patterns, by name in code-point order.
std::vector<const RuleSet::Entry*> written_accounts(const RuleSet& tidy) {
    std::vector<const RuleSet::Entry*> accounts;
    for (const auto& entry : tidy)
        if (!entry.second.empty()) accounts.push_back(&entry);
    std::sort(accounts.begin(), accounts.end(),
              [](const RuleSet::Entry* a, const RuleSet::Entry* b) { return a->first < b->first; });
    return accounts;
}

// The account as a header writes it. The reader removes every "[" at both ends of
// the name and then strips it, so a name that itself begins or ends with "[" gets a
// space on that side, which the strip takes away again.
std::string header_name(std::string_view account) {
    std::string out;
    if (account.starts_with('[')) out += ' ';
    out += account;
    if (account.ends_with('[')) out += ' ';
    return out;
}

// A pattern line that begins with "[" could read as a header, and one that begins
// with "]" could end the block or let the last pass take a "：" off the line above.
// The reader drops the empty piece before a leading ":", so the line reads back as
// the pattern alone.
bool needs_leading_colon(std::string_view pattern) {
    return pattern.starts_with('[') || pattern.starts_with(']');
}

}  // namespace

std::string tidy_rule_text(const RuleSet& tidy, std::string_view timestamp) {
    std::string out;
    out.append(RULE_FILE_TITLE).append("\n");
    out.append("# (整理日時: ").append(timestamp).append(")\n\n");
    for (const RuleSet::Entry* entry : written_accounts(tidy)) {
        const auto& [account, patterns] = *entry;
        const std::string name = header_name(account);
        if (patterns.size() == 1) {
            // The reader removes every "]" at the end of a closed header's pattern
            // text; a ":" after the pattern keeps its own "]" and adds nothing.
            const std::string& pattern = patterns.front();
            out.append("[").append(name).append("=").append(pattern);
            out.append(pattern.ends_with(']') ? ":]\n\n" : "]\n\n");
            continue;
        }
        out.append("[").append(name).append("=\n");
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const std::string& pattern = patterns[i];
            if (needs_leading_colon(pattern)) out.append(":");
            out.append(pattern).append(i + 1 < patterns.size() ? ":\n" : "\n");
        }
        // The last pass takes a "：" off a line directly above the closing "]"; an
        // empty line between keeps the last pattern's own.
        if (patterns.back().ends_with("：")) out.append("\n");
        out.append("]\n\n");
    }
    return out;
}

RuleSet tidy_written_rules(const RuleSet& tidy) {
    RuleSet written;
    for (const RuleSet::Entry* entry : written_accounts(tidy))
        written.set(entry->first, entry->second);
    return written;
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

namespace {

// The rewritten text of a tidy map with the last pass applied, unless the pass
// would change what the file means (it also rewrites "：:" inside an account's name):
// then the text as first built, which reads back as the map, and the refusal goes to
// `warn`.
std::string rewritten_text(const RuleSet& tidy, std::string_view timestamp,
                           const text::Warn& warn) {
    std::string built = tidy_rule_text(tidy, timestamp);
    std::string replaced = final_replacement(built);
    if (replaced == built) return built;
    try {
        check_read_back(replaced, tidy_written_rules(tidy));
    } catch (const ReadBackError& e) {
        if (warn) warn("警告: kamoku.txt の最終置換処理に失敗: ", e);
        return built;
    }
    return replaced;
}

}  // namespace

std::string tidy_rule_file_text(const RuleSet& rules, std::string_view timestamp) {
    return rewritten_text(tidy_rules(rules), timestamp, {});
}

void tidy_rule_file(const std::filesystem::path& dir, std::string_view timestamp,
                    const std::function<const RuleSet&()>& reload, const text::Warn& warn) {
    const std::filesystem::path rule_path = dir / RULE_FILE_NAME;
    // Held from the read to the rename, so no other writer's change falls between.
    const text::FileLock lock(rule_path);
    const std::string previous = read_rule_bytes(rule_path);

    const RuleSet tidy = tidy_rules(reload());
    // The last pass runs on the text before it is written, and the result must read
    // back as the tidy map: nothing is written when it would not.
    const std::string rewritten = rewritten_text(tidy, timestamp, warn);
    check_read_back(rewritten, tidy_written_rules(tidy));

    try {
        keep_backup(dir, previous);
    } catch (const std::exception& e) {
        warn("警告: バックアップファイルの作成に失敗: ", e);
    }
    const TextStyle style = text_style(previous);
    text::write_file_atomic(rule_path, (style.byte_order_mark ? "\xEF\xBB\xBF" : "") +
                                           with_line_ends(rewritten, style));
}

}  // namespace moricca::rules
