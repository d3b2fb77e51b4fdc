#pragma once
// Journal entries (仕訳) from a classified statement, and the files that accounting
// programs import them from. The layouts and their sources are described in
// docs/journal-formats.md.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/journal_definitions.hpp"
#include "export/row_accounts.hpp"
#include "export/row_amounts.hpp"
#include "export/statement_date.hpp"
#include "rules/rule_set.hpp"
#include "statements/table.hpp"

namespace moricca::exports {

enum class JournalFormat { yayoi, mf, freee, hledger };

/// What is fixed about one format.
struct JournalFormatInfo {
    JournalFormat format;
    std::string_view key;        ///< the command line's name: yayoi, mf, freee, hledger
    std::string_view label;      ///< shown in the dialog
    std::string_view extension;  ///< of the suggested file name, with its dot
    bool whole_yen;              ///< amounts must be whole numbers
    bool cp932;                  ///< the file is in CP932
    /// The most half-width places (CP932 bytes) of a 摘要; 0: no limit.
    std::size_t description_limit;
    /// The most entries the program imports from one file; 0: no limit.
    std::size_t entry_limit;
    /// The largest amount the program takes; 0: no limit.
    double amount_limit;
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
    std::size_t date_column = 0;  ///< dataset column of the date
    /// The columns of a date split over year, month and day; over `date_column`.
    std::optional<DateParts> date_parts;
    std::size_t description_column = 0;  ///< dataset column of the 摘要
    /// A dataset column whose text is added to the 摘要 after a space.
    std::optional<std::size_t> memo_column;
    /// The account for rows whose account is 未分類; nothing leaves them out.
    std::optional<std::string> unclassified_account;
    /// The year of dates written without one, when no row of the statement has a
    /// date with a year to take it from.
    std::optional<int> year;
    /// Book the private share of the accounts journal.txt gives a business share
    /// ([家事按分]) to 事業主貸.
    bool private_share = false;
    /// Names for the accounting program chosen for this export, over journal.txt's.
    std::map<std::string, std::string> account_names;

    bool operator==(const JournalSettings&) const = default;
};

/// What an entry books, for its tax categories and the hledger account types.
enum class EntryKind {
    ordinary,  ///< an expense or income against the counter account
    transfer,  ///< between two balance accounts (カード引落 → 未払金)
    owner,     ///< the owner's private money (事業主貸, 事業主借)
};

/// One entry: `amount` (never negative) debited to `debit` and credited to `credit`.
struct JournalEntry {
    std::size_t row = 0;  ///< position of the row in the dataset's data
    CalendarDate date;
    std::string debit;
    std::string credit;
    double amount = 0;
    std::string description;
    /// The counter account is credited (money paid out of it); false when it is debited.
    bool payment = true;
    EntryKind kind = EntryKind::ordinary;
    std::string debit_tax = {};   ///< 税区分 of the debit side in the target format
    std::string credit_tax = {};  ///< 税区分 of the credit side
    std::size_t source = 0;       ///< the dataset's place in a joint export

    bool operator==(const JournalEntry&) const = default;
};

/// Why a row has no entry.
enum class LeftOutReason {
    excluded,  ///< its account is of the group 集計外 and journal.txt does not say how to book it
    unclassified,       ///< 未分類, and such rows are left out
    no_amount,          ///< its amount cells are empty or zero
    unreadable_amount,  ///< an amount cell holds text that is no amount
    unreadable_date,    ///< its date cell holds no date
    no_year,  ///< its date has no year, and neither the statement nor the settings give one
};

struct LeftOutRow {
    std::size_t row = 0;
    LeftOutReason reason = LeftOutReason::no_amount;
    /// What the reason is about: the account, or the cell that could not be read.
    std::string text = {};
    std::size_t source = 0;  ///< the dataset's place in a joint export

    bool operator==(const LeftOutRow&) const = default;
};

struct JournalEntries {
    std::vector<JournalEntry> entries;
    std::vector<LeftOutRow> left_out;  ///< in row order
    /// Every account the entries name, with its hledger account type: A (asset),
    /// L (liability), E (equity), R (revenue) or X (expense).
    std::map<std::string, char> account_types = {};

    /// Appends the entries, rows left out and accounts of `other`.
    void append(JournalEntries other);
};

/// The entries of the rows of `data`, each row's account taken from `accounts`.
///
/// Each row's amounts are read with read_row_amounts, as the totals read them. Its
/// payment gives one entry that debits the row's account and credits the counter
/// account, its income one the other way round; a negative amount swaps the sides
/// and is written as its absolute value. An account `definitions` marks as a
/// transfer is booked to its balance account; one marked as the owner's to
/// 事業主貸 (payments) or 事業主借 (receipts). Then every account is written by its
/// target name, and given its 税区分 for `settings.format`: the account's own (by
/// its name, then its target name), else *振替 for transfers, the owner's entries
/// and the counter account, else *支出 or *収入 by the account's group (or, without
/// one, by the side the amount stood on). With `settings.private_share`, an
/// ordinary entry of an account with a business share below 100 % is split in two
/// (exports::business_part): the business part booked to the account, the private
/// part to 事業主貸.
///
/// Left out, each with its reason: rows of the group 集計外 that are not marked;
/// 未分類 rows unless `settings` names an account for them; rows whose amounts are
/// empty or zero or hold a cell that is no amount; rows whose date does not read. A
/// date without a year takes the year that puts it closest to the nearest row
/// above (else below) with a full date, else `settings.year`; without either the
/// row is left out. With `settings.date_parts` each row's date is read from its
/// three cells with read_split_day.
JournalEntries build_journal_entries(const statements::Table& data, const RowAccounts& accounts,
                                     const std::vector<AmountColumn>& amount_columns,
                                     const rules::TypeTable& types,
                                     const JournalDefinitions& definitions,
                                     const JournalSettings& settings);

/// True when some row has a date without a year and none has a full date, so the
/// year must be asked for.
bool needs_year(const statements::Table& data, std::size_t date_column);

/// What check_journal finds in a text or amount.
enum class JournalProblemKind {
    fraction,       ///< an amount with a fraction where whole yen are required
    too_large,      ///< an amount larger than the format takes
    unusable_text,  ///< an account name the format would read as something else
    empty_account,  ///< an account with no name
    too_long,       ///< an account name longer than the format takes
    replaced,       ///< characters the format cannot hold were replaced (the file is written)
    cut,            ///< a 摘要 longer than the format takes was cut (the file is written)
};

/// True for the kinds that keep the file from being written.
bool refuses(JournalProblemKind kind);

/// One text (or amount) that cannot be written as it is, with every row it stands in.
struct JournalProblem {
    JournalProblemKind kind;
    std::string field;  ///< 勘定科目, 摘要 or 金額
    std::string text;   ///< the name, or the amount as format_amount writes it
    std::vector<std::size_t> rows;
    /// For cut: the most the format takes, in half-width places; for too_large the
    /// largest amount.
    std::size_t limit = 0;
    /// For replaced and cut: the text as it is written instead.
    std::string written = {};

    bool operator==(const JournalProblem&) const = default;
};

/// Makes `journal` fit `format`: replaces in every name and 摘要 the characters the
/// file cannot hold (a character CP932 lacks by its NFKC form, else its letters
/// without accents, else a close look-alike, else "〓"; a line break, tab or other
/// control character by a space; in hledger a ";" by "；"), and cuts a 摘要 longer
/// than the format takes at a character boundary. Returns every change made and
/// everything that still keeps the file from being written (see refuses), in order
/// of first appearance.
std::vector<JournalProblem> fit_journal(JournalEntries& journal, JournalFormat format);

/// The bytes of the file in `format`. Meant for entries fit_journal made fit and
/// found nothing refused in.
std::string journal_file(const JournalEntries& entries, JournalFormat format);

/// The date as `format` writes it.
std::string journal_date(const CalendarDate& date, JournalFormat format);

/// The amount as the files write it: whole numbers as plain digits, any other with
/// two decimals, never with separators.
std::string journal_amount(double amount);

/// The file split into files of at most `per_file` entries each, in order.
std::vector<std::string> journal_files(const JournalEntries& entries, JournalFormat format,
                                       std::size_t per_file);

}  // namespace moricca::exports
