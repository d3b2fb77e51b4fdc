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

/// Appends to `dir`/kamoku.txt one block "[{account}={shops}]" per account of
/// `approved`, after a comment line stamped `timestamp`, leaving out every shop that
/// a pattern of the same account in `current` already covers. Writes the backup
/// kamoku.txt.backup first (a failure there is only a console line) and creates the
/// rule file with its title line when it is missing. Console lines go to `console`;
/// a failure it survives goes to `warn`.
/// Throws text::FileError when the rule file cannot be read, is not UTF-8 or cannot
/// be written; the rule file is then unchanged.
void append_to_rule_file(const std::filesystem::path& dir, const rules::RuleSet& current,
                         const ApprovedMap& approved, std::string_view timestamp,
                         std::ostream& console, const text::Warn& warn);

/// The skip test: true when some pattern, with ASCII spaces and "{" removed, is
/// non-empty and contains or is contained in the shop name treated the same way.
bool covered_by_patterns(std::string_view shop, const std::vector<std::string>& patterns);

/// True when the rule text ends inside a block that no "]" line or single-line
/// block has closed, so a line appended after it would be read as a pattern.
bool ends_inside_block(std::string_view rule_text);

}  // namespace moricca::ai
