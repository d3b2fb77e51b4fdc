#include "ai/rule_append.hpp"

#include <optional>
#include <ostream>

#include "ai/reply.hpp"
#include "rules/rule_file.hpp"
#include "rules/rule_writes.hpp"
#include "text/file_lock.hpp"
#include "text/files.hpp"
#include "text/ordered_map.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {

std::string skip_key(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '{') out += c;
    return out;
}

}  // namespace

std::string append_comment_line(AppendOrigin origin, std::string_view timestamp) {
    const char* what = origin == AppendOrigin::ai ? "AIによる自動追加" : "手動追加";
    return "# --- " + std::string(what) + " (" + std::string(timestamp) + ") ---";
}

bool covered_by_patterns(std::string_view shop, const std::vector<std::string>& patterns,
                         bool either_way) {
    std::string key = skip_key(shop);
    if (key.empty()) return false;
    for (const auto& pattern : patterns) {
        std::string existing = skip_key(pattern);
        if (existing.empty()) continue;
        if (key.find(existing) != std::string::npos ||
            (either_way && existing.find(key) != std::string::npos))
            return true;
    }
    return false;
}

bool ends_inside_block(std::string_view rule_text) {
    bool open = false;
    for (std::string_view raw_line : text::split_lines(text::skip_bom(rule_text))) {
        std::string_view line = text::strip(raw_line);
        if (line.empty()) continue;
        if (line.starts_with('[') && line.find('=') != std::string_view::npos)
            open = !line.ends_with(']');
        else if (line.starts_with('[') && line.ends_with(']'))
            open = true;
        else if (line == "]")
            open = false;
    }
    return open;
}

ApprovedMap append_to_rule_file(const std::filesystem::path& dir, const ApprovedMap& approved,
                                std::string_view timestamp, std::ostream& console,
                                const text::Warn& warn, AppendOrigin origin) {
    const std::filesystem::path rule_path = dir / RULE_FILE_NAME;
    // Held from the read to the rename, so no other writer's change falls between.
    const text::FileLock lock(rule_path);
    std::string before;
    std::optional<std::filesystem::path> backup_path;

    std::error_code ignored;
    if (!std::filesystem::exists(rule_path, ignored)) {
        before = text::to_platform_line_ends(std::string(RULE_FILE_TITLE) + "\n");
        text::write_file_atomic(rule_path, before);
    } else {
        before = rules::read_rule_bytes(rule_path);
        try {
            std::filesystem::path backup = rules::keep_backup(dir, before);
            backup_path = std::filesystem::absolute(backup, ignored);
            if (backup_path->empty()) backup_path = backup;
        } catch (const std::exception& e) {
            warn("警告: バックアップファイルの作成に失敗: ", e);
        }
    }
    const rules::RuleSet current = rules::parse_rule_file(text::skip_bom(before));

    text::OrderedMap<std::vector<std::string>> groups;
    for (const auto& [shop, account] : approved) {
        std::string problem = pair_problem(shop, account);
        if (!problem.empty()) {
            console << "警告: kamoku.txtに書けない組を除外しました: " << shop << " → " << account
                    << " (" << problem << ")" << std::endl;
            continue;
        }
        groups[account].push_back(shop);
    }

    static const std::vector<std::string> no_patterns;
    text::OrderedMap<std::vector<std::string>> additions;
    ApprovedMap added;
    for (const auto& [account, shops] : groups) {
        const std::vector<std::string>* found = current.find(text::strip(account));
        const std::vector<std::string>& existing = found ? *found : no_patterns;
        for (const auto& shop : shops)
            if (!covered_by_patterns(shop, existing, origin == AppendOrigin::ai)) {
                additions[account].push_back(shop);
                added.set(shop, account);
            }
    }

    if (additions.empty()) {
        console
            << "kamoku."
               "txtへの新規追加はありません（既存のルールでカバー済み、または承認されませんでした）"
            << std::endl;
        return added;
    }

    std::string tail;
    if (!before.empty() && !before.ends_with('\n') && !before.ends_with('\r')) tail += '\n';
    // A block left open at the end of the file would swallow the comment line as a pattern.
    if (ends_inside_block(before)) tail += "]\n";
    tail += "\n" + append_comment_line(origin, timestamp) + "\n";
    rules::RuleSet expected = current;
    for (const auto& [account, shops] : additions) {
        tail += "[" + account + "=";
        std::vector<std::string>& patterns = expected[text::strip(account)];
        for (std::size_t i = 0; i < shops.size(); ++i) {
            if (i > 0) tail += ':';
            tail += shops[i];
            patterns.emplace_back(text::strip(shops[i]));
        }
        tail += "]\n";
    }
    const std::string after = before + rules::with_line_ends(tail, rules::text_style(before));
    rules::check_read_back(after, expected);
    text::write_file_atomic(rule_path, after);

    console << "✓ kamoku.txtを更新しました（バックアップ: "
            << (backup_path ? backup_path->string() : std::string("なし")) << "）" << std::endl;
    return added;
}

}  // namespace moricca::ai
