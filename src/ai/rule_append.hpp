#pragma once
// Appending approved AI pairs to the rule file.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "ai/review.hpp"
#include "rules/rule_file.hpp"
#include "rules/rule_set.hpp"
#include "text/warnings.hpp"

namespace moricca::ai {

using rules::RULE_BACKUP_NAME;
using rules::RULE_FILE_NAME;
using rules::RULE_FILE_TITLE;

/// Who chose the pairs an append writes; it names the comment line above them.
enum class AppendOrigin {
    ai,      ///< approved answers of an AI service
    manual,  ///< rules the user made or approved from the offline proposals
};

/// The comment line that opens an append's blocks, without its line feed:
/// "# --- AIによる自動追加 ({timestamp}) ---" or "# --- 手動追加 ({timestamp}) ---".
std::string append_comment_line(AppendOrigin origin, std::string_view timestamp);

/// Appends to `dir`/kamoku.txt one block "[{account}={shops}]" per account of
/// `approved`, after a comment line stamped `timestamp`, leaving out every shop that
/// a pattern of the same account already covers. The whole change runs under the
/// rule file's lock (text::LockTimeout when another program keeps it) and starts from
/// the file as it is then, so a change another program made meanwhile is kept and
/// counts for the skip test. Keeps the file's bytes as the newest backup first (a
/// failure there is only a console line) and creates the rule file with its title
/// line when it is missing. The existing bytes stay as they are; the new lines take
/// the file's line ends. Console lines go to `console`; a failure it survives goes to
/// `warn`. Manual rules are skipped only when a pattern of the account lies inside
/// them. Returns the pairs appended.
/// Throws text::FileError when the rule file cannot be read, is not UTF-8 or cannot
/// be written, and rules::ReadBackError when the new text would not read back as the
/// old rules with the additions; the rule file is then unchanged.
ApprovedMap append_to_rule_file(const std::filesystem::path& dir, const ApprovedMap& approved,
                                std::string_view timestamp, std::ostream& console,
                                const text::Warn& warn, AppendOrigin origin = AppendOrigin::ai);

/// The skip test: true when some pattern, with ASCII spaces and "{" removed, is
/// non-empty and contains or is contained in the shop name treated the same way.
/// With `either_way` false only a pattern inside the name counts: a fragment made by
/// hand that lies inside a pattern still reaches shops the pattern does not.
bool covered_by_patterns(std::string_view shop, const std::vector<std::string>& patterns,
                         bool either_way = true);

/// True when the rule text ends inside a block that no "]" line or single-line
/// block has closed, so a line appended after it would be read as a pattern.
bool ends_inside_block(std::string_view rule_text);

}  // namespace moricca::ai
