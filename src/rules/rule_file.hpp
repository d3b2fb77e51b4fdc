#pragma once
// The rule file kamoku.txt: its reader. The grammar has no errors; every line means
// something or is ignored.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "rules/rule_set.hpp"

namespace moricca::rules {

/// Name of the rule file in the program's folder.
inline constexpr std::string_view RULE_FILE_NAME = "kamoku.txt";
/// The copy of the rule file taken before it is rewritten or appended to.
inline constexpr std::string_view RULE_BACKUP_NAME = "kamoku.txt.backup";
/// The first line of a rule file the program writes afresh.
inline constexpr std::string_view RULE_FILE_TITLE = "# Moricca 科目定義ファイル";

/// Builds the rule set from the text of a rule file (UTF-8, byte-order mark already
/// removed). Lines end with CR LF, LF or a lone CR.
RuleSet parse_rule_file(std::string_view text);

/// Reads the whole file before interpreting any line, so a file that cannot be read
/// or is not UTF-8 throws text::FileError and never yields a partial rule set.
RuleSet read_rule_file(const std::filesystem::path& path);

/// Total number of patterns over all accounts, duplicates counted.
std::size_t pattern_count(const RuleSet& rules);

/// The rule set as one JSON object: account → list of its patterns, in rule-set order.
/// Built member by member without searching the earlier ones (nlohmann's own insert
/// does), so a rule book of 100,000 accounts takes a moment, not minutes.
nlohmann::ordered_json rule_set_json(const RuleSet& rules);

/// Cuts `text` at every ASCII ":", strips each piece and appends the non-empty
/// pieces to `patterns` in order.
void split_patterns(std::string_view text, std::vector<std::string>& patterns);

}  // namespace moricca::rules
