#pragma once
// What every writer of the rule file shares: the file's bytes as they are, its line
// ends and byte-order mark, the backups kept before a change, and the check that the
// new text reads back as the rules the writer meant.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_set.hpp"

namespace moricca::rules {

/// How many backups are kept: "kamoku.txt.backup" (the newest), then ".backup.1" to
/// ".backup.4", oldest last.
inline constexpr int BACKUP_GENERATIONS = 5;

/// The rule file's bytes exactly as they are (byte-order mark and line ends
/// included). Throws text::FileError when it cannot be read or is not UTF-8.
std::string read_rule_bytes(const std::filesystem::path& path);

/// How a text file ends its lines and whether it starts with a byte-order mark.
struct TextStyle {
    /// The first line end of the file: "\r\n", "\n" or "\r"; "\n" when it has none.
    std::string line_end = "\n";
    bool byte_order_mark = false;
};
TextStyle text_style(std::string_view bytes);

/// `lf_text` with every LF written as the style's line end.
std::string with_line_ends(std::string_view lf_text, const TextStyle& style);

/// The path of backup generation `generation` (0: the newest, "kamoku.txt.backup").
std::filesystem::path backup_path(const std::filesystem::path& dir, int generation);

/// Keeps `bytes`, the rule file as it was before a change, as the newest backup: the
/// older backups move up one generation and the oldest of five goes. When the newest
/// backup already holds exactly these bytes, nothing moves, so repeating a change
/// that writes nothing does not push real history out. Returns the newest backup's
/// path. Throws text::FileError; a failure leaves every backup it had not moved yet.
std::filesystem::path keep_backup(const std::filesystem::path& dir, std::string_view bytes);

/// One pattern of an account.
struct RulePattern {
    std::string account;
    std::string pattern;

    bool operator==(const RulePattern&) const = default;
};

/// A new rule-file text that would not read back as the rules it was written for:
/// the writer stops before writing. Names the patterns (or accounts, with an empty
/// pattern) that would be lost, gained or moved.
class ReadBackError : public std::runtime_error {
public:
    explicit ReadBackError(std::vector<RulePattern> differences);
    const std::vector<RulePattern>& differences() const { return differences_; }

private:
    std::vector<RulePattern> differences_;
};

/// The patterns and accounts on which two rule sets differ (accounts, patterns and
/// their order); empty when they are equal.
std::vector<RulePattern> rule_differences(const RuleSet& expected, const RuleSet& read);

/// Reads `text` (a whole rule file, byte-order mark allowed) as the reader does and
/// throws ReadBackError unless it gives exactly `expected`.
void check_read_back(std::string_view text, const RuleSet& expected);

}  // namespace moricca::rules
