#pragma once
// The tidy-up of the rule file: one block per account, each pattern once, patterns
// by script and accounts by name, with a backup of the previous file.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "rules/rule_set.hpp"
#include "text/warnings.hpp"

namespace moricca::rules {

/// strftime form of the time line's timestamp.
inline constexpr const char* TIDY_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

/// Warning box (title "警告") when the rule file is missing.
inline constexpr std::string_view TIDY_MISSING_TEXT = "kamoku.txt が見つかりません。";
/// The yes/no question (title "確認") before anything is written.
inline constexpr std::string_view TIDY_QUESTION =
    "kamoku.txt を整理しますか？\n"
    "\n"
    "- AIが追加した項目が既存の科目にマージされます。\n"
    "- 店名の重複が削除されます。\n"
    "- 店名が「漢字→ひらがな→カタカナ→その他」の順でソートされます。\n"
    "- 規約ファイル (kamoku.txt) が上書きされます。\n"
    "\n"
    "（バックアップは kamoku.txt.backup として保存されます）";
/// Status line (success colour) and information box (title "成功") afterwards.
inline constexpr std::string_view TIDY_DONE_STATUS = "kamoku.txt を整理・上書きしました";
inline constexpr std::string_view TIDY_DONE_BOX = "kamoku.txt を整理・上書きしました。";

/// Error box (title "エラー") when the rule file cannot be read or written.
std::string tidy_failure_text(std::string_view error);

/// Script group of a pattern, from its first character: 0 for U+4E00–U+9FFF, 1 for
/// the hiragana block U+3040–U+309F, 2 for the katakana block U+30A0–U+30FF, 3 for
/// anything else, 4 for the empty text.
int japanese_sort_group(std::string_view s);

/// The pattern's sort key: its group, then the text in code-point order.
std::pair<int, std::string> get_japanese_sort_key(std::string_view s);

/// The tidy map: every account in its order, its patterns without "]" or blank ones,
/// each once, sorted by the sort key. Accounts may end up with no patterns.
RuleSet tidy_rules(const RuleSet& rules);

/// The rewritten file (LF line ends) from a tidy map: title line, time line, an
/// empty line, then one block per account with patterns, accounts in code-point
/// order, each block followed by an empty line. Every pattern is written so that it
/// reads back as itself, also after the last pass: a pattern line that begins with
/// "[" or "]" gets a ":" in front, a single pattern that ends with "]" a ":" after
/// it, and a last pattern ending with "：" an empty line before the "]".
std::string tidy_rule_text(const RuleSet& tidy, std::string_view timestamp);

/// The rules the rewritten file holds: the accounts of the tidy map that keep
/// patterns, in code-point order of their names.
RuleSet tidy_written_rules(const RuleSet& tidy);

/// The last pass over the rewritten text: "：:" becomes "：", and a "：" directly
/// before a line break and "]" goes.
std::string final_replacement(std::string_view text);

/// The new content of the rule file (LF line ends) for the rules read from it: the
/// rewritten text after the last pass, or before it when the pass would change what
/// the file means (a "：:" inside an account's name).
std::string tidy_rule_file_text(const RuleSet& rules, std::string_view timestamp);

/// The whole tidy-up after the question, on the rule file in `dir`, under the rule
/// file's lock (text::LockTimeout when another program keeps it): reads it
/// (text::FileError when it cannot be read or is not UTF-8; nothing is written
/// then), calls `reload` to re-read the rule file, builds the new text with the last
/// pass applied (left out, with a line to `warn`, where it would change a rule) and
/// reads it back: rules::ReadBackError, and nothing written, when it would not give
/// the tidy map. Then keeps the previous bytes as a backup (a
/// failure goes to `warn`) and writes the file with the line ends and byte-order
/// mark it had. Throws text::FileError when the rule file cannot be written; it goes
/// through a temporary file renamed over the old one.
void tidy_rule_file(const std::filesystem::path& dir, std::string_view timestamp,
                    const std::function<const RuleSet&()>& reload, const text::Warn& warn);

}  // namespace moricca::rules
