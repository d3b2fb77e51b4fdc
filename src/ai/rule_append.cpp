#include "ai/rule_append.hpp"

#include <optional>
#include <ostream>

#include "ai/reply.hpp"
#include "rules/rule_file.hpp"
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

void append_to_rule_file(const std::filesystem::path& dir, const rules::RuleSet& current,
                         const ApprovedMap& approved, std::string_view timestamp,
                         std::ostream& console, const text::Warn& warn, AppendOrigin origin) {
    const std::filesystem::path rule_path = dir / RULE_FILE_NAME;
    std::string rule_text;
    std::optional<std::filesystem::path> backup_path;

    std::error_code ignored;
    if (!std::filesystem::exists(rule_path, ignored)) {
        rule_text = std::string(RULE_FILE_TITLE) + "\n";
        text::write_file_atomic(rule_path, text::to_platform_line_ends(rule_text));
    } else {
        rule_text = rules::read_rule_text(rule_path);
        std::filesystem::path backup = dir / RULE_BACKUP_NAME;
        try {
            text::write_file_atomic(backup, text::to_platform_line_ends(rule_text));
            backup_path = std::filesystem::absolute(backup, ignored);
            if (backup_path->empty()) backup_path = backup;
        } catch (const std::exception& e) {
            warn("警告: バックアップファイルの作成に失敗: ", e);
        }
    }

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
    for (const auto& [account, shops] : groups) {
        const std::vector<std::string>* found = current.find(account);
        const std::vector<std::string>& existing = found ? *found : no_patterns;
        for (const auto& shop : shops)
            if (!covered_by_patterns(shop, existing, origin == AppendOrigin::ai))
                additions[account].push_back(shop);
    }

    if (additions.empty()) {
        console
            << "kamoku."
               "txtへの新規追加はありません（既存のルールでカバー済み、または承認されませんでした）"
            << std::endl;
        return;
    }

    if (!rule_text.empty() && !rule_text.ends_with('\n')) rule_text += '\n';
    // A block left open at the end of the file would swallow the comment line as a pattern.
    if (ends_inside_block(rule_text)) rule_text += "]\n";
    rule_text += "\n" + append_comment_line(origin, timestamp) + "\n";
    for (const auto& [account, shops] : additions) {
        rule_text += "[" + account + "=";
        for (std::size_t i = 0; i < shops.size(); ++i) {
            if (i > 0) rule_text += ':';
            rule_text += shops[i];
        }
        rule_text += "]\n";
    }
    text::write_file_atomic(rule_path, text::to_platform_line_ends(rule_text));

    console << "✓ kamoku.txtを更新しました（バックアップ: "
            << (backup_path ? backup_path->string() : std::string("なし")) << "）" << std::endl;
}

}  // namespace moricca::ai
