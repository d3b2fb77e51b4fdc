#pragma once
// Journal entries (仕訳) from a classified statement, and the files that accounting
// programs import them from. The layouts and their sources are described in
// docs/journal-formats.md.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/table.hpp"
#include "export/row_accounts.hpp"
#include "export/statement_date.hpp"
#include "export/totals.hpp"
#include "rules/rule_set.hpp"

namespace moricca::exports {

enum class JournalFormat { yayoi, mf, freee, hledger };

/// What is fixed about one format.
struct JournalFormatInfo {
    JournalFormat format;
    std::string_view key;        ///< the command line's name: yayoi, mf, freee, hledger
    std::string_view label;      ///< shown in the dialog
    std::string_view extension;  ///< of the suggested file name, with its dot
    bool whole_yen;              ///< amounts must be whole numbers
};

/// Every format, in the order the dialog offers them.
const std::vector<JournalFormatInfo>& journal_formats();
const JournalFormatInfo& journal_format_info(JournalFormat format);
/// The format whose key is `key`, or nothing.
std::optional<JournalFormat> journal_format_named(std::string_view key);

/// How rows become entries.
struct JournalSettings {
    JournalFormat format = JournalFormat::yayoi;
    /// The account on the other side of every entry (相手科目): 未払金 for a card,
    /// 普通預金 for a bank account; in freee the 口座 the statement belongs to.
    std::string counter_account;
    std::size_t date_column = 0;         ///< dataset column of the date
    std::size_t description_column = 0;  ///< dataset column of the 摘要
    /// A dataset column whose text is added to the 摘要 after a space.
    std::optional<std::size_t> memo_column;
    /// The account for rows whose account is 未分類; nothing leaves them out.
    std::optional<std::string> unclassified_account;

    bool operator==(const JournalSettings&) const = default;
};

/// One entry: `amount` (never negative) debited to `debit` and credited to `credit`.
struct JournalEntry {
    std::size_t row = 0;  ///< position of the row in the dataset's data
    CalendarDate date;
    std::string debit;
    std::string credit;
    double amount = 0;
    std::string description;
    /// The row's own account is on the debit side (a payment); false for an income.
    bool payment = true;

    bool operator==(const JournalEntry&) const = default;
};

/// Why a row has no entry.
enum class LeftOutReason {
    excluded,         ///< its account's group is 集計外
    unclassified,     ///< 未分類, and such rows are left out
    no_amount,        ///< its amount cells sum to nothing (empty, zero, not a number)
    unreadable_date,  ///< its date cell holds no date
};

struct LeftOutRow {
    std::size_t row = 0;
    LeftOutReason reason = LeftOutReason::no_amount;

    bool operator==(const LeftOutRow&) const = default;
};

struct JournalEntries {
    std::vector<JournalEntry> entries;
    std::vector<LeftOutRow> left_out;  ///< in row order
};

/// The entries of the rows of `data`, each row's account taken from `accounts`.
/// A row's amount is its payment cells minus its income cells (each read with
/// get_numeric_value, as the totals read them): a positive amount debits the row's
/// account and credits the counter account, a negative one the other way round with
/// its absolute value. Rows of the group 集計外 and rows without an amount are left
/// out, so are 未分類 rows unless `settings` names an account for them, and rows
/// whose date cell does not read as a date.
JournalEntries build_journal_entries(const datasets::Table& data, const RowAccounts& accounts,
                                     const std::vector<AmountColumn>& amount_kinds,
                                     const rules::TypeTable& types,
                                     const JournalSettings& settings);

/// Why something cannot be written in a format.
enum class JournalProblemKind {
    fraction,       ///< an amount with a fraction where whole yen are required
    unencodable,    ///< a character the file's encoding has no code for
    too_long,       ///< longer than the format takes
    unusable_text,  ///< a line break, a tab or another character the format reserves
    empty_account,  ///< an account with no name
};

/// One text (or amount) that cannot be written, with every row it stands in.
struct JournalProblem {
    JournalProblemKind kind;
    std::string field;  ///< 勘定科目, 摘要 or 金額
    std::string text;   ///< the name, or the amount as format_amount writes it
    std::vector<std::size_t> rows;
    /// For too_long: the most the format takes, in half-width characters.
    std::size_t limit = 0;

    bool operator==(const JournalProblem&) const = default;
};

/// Everything in `entries` that `format` cannot hold, in order of first appearance;
/// empty when the file can be written as it is. Nothing is ever cut or replaced.
std::vector<JournalProblem> check_journal(const JournalEntries& entries, JournalFormat format);

/// The bytes of the file in `format`. Meant for entries check_journal found no
/// problem in.
std::string journal_file(const JournalEntries& entries, JournalFormat format);

/// The date as `format` writes it.
std::string journal_date(const CalendarDate& date, JournalFormat format);

/// The amount as the files write it: whole numbers as plain digits, any other with
/// two decimals, never with separators.
std::string journal_amount(double amount);

}  // namespace moricca::exports
