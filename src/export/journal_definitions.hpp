#pragma once
// The journal definition file journal.txt: how rows of some accounts are booked
// (transfers between balance accounts, the owner's private use), the names the
// accounting program knows the accounts by, and their tax categories per format.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::exports {

/// Name of the journal definition file in the program's folder.
inline constexpr std::string_view JOURNAL_DEFINITIONS_FILE_NAME = "journal.txt";

/// The two accounts of the owner's private money.
inline constexpr std::string_view OWNER_DRAWINGS = "事業主貸";
inline constexpr std::string_view OWNER_CONTRIBUTIONS = "事業主借";

/// Keys of the tax sections that stand for a kind of entry rather than an account.
inline constexpr std::string_view TAX_KEY_EXPENSE = "*支出";
inline constexpr std::string_view TAX_KEY_INCOME = "*収入";
inline constexpr std::string_view TAX_KEY_TRANSFER = "*振替";

/// What a balance account is, for the hledger account types.
enum class BalanceKind { asset, liability, equity };

template <typename Value>
using NameMap = std::map<std::string, Value, std::less<>>;

struct JournalDefinitions {
    /// Account → the balance account its rows are booked to (カード引落 → 未払金).
    NameMap<std::string> transfers;
    /// Accounts whose payments are booked to 事業主貸 and receipts to 事業主借.
    std::set<std::string, std::less<>> owner;
    /// Account → the name the accounting program knows it by (食費 → 事業主貸).
    NameMap<std::string> names;
    /// Format key (yayoi, mf, freee) → account name, or one of the TAX_KEY_ words → 税区分.
    NameMap<NameMap<std::string>> tax;
    /// The balance accounts known, with their kind: the counter accounts a statement
    /// may belong to and the targets of transfers.
    NameMap<BalanceKind> balance_accounts;
    /// Account → its business share (事業割合) in percent, 0 to 100; an account not
    /// listed counts wholly to the business.
    NameMap<double> shares;
    /// Account → the line of the blue-return statement its amounts are totalled on.
    NameMap<std::string> form_lines;
    /// Line numbers (from 1) of lines that were not understood.
    std::vector<std::size_t> ignored_lines;

    /// The name `account` is written as: its mapping, else itself.
    const std::string& target_name(const std::string& account) const;
    /// The business share of `account` in percent: its [家事按分] line; else 0 when
    /// it is the owner's (an [事業主] account, or one written as 事業主貸 or 事業主借);
    /// else 100.
    double business_share(const std::string& account) const;
    /// The 税区分 of `key` in the format `format_key`, or nothing.
    std::optional<std::string> tax_of(std::string_view format_key, std::string_view key) const;
};

/// Reads a business share: a number from 0 to 100 with at most one decimal point,
/// optionally followed by "%" or "％"; nothing for anything else.
std::optional<double> read_share_percent(std::string_view text);

/// The balance accounts known without a definition file.
NameMap<BalanceKind> builtin_balance_accounts();

/// Reads the text of a journal definition file (UTF-8, byte-order mark removed).
///
/// Lines are stripped; empty lines and lines beginning with "#" are skipped. A
/// section line names what the lines after it define:
/// - "[振替]": "account = balance account";
/// - "[事業主]": "account" (payments are 事業主貸, receipts 事業主借);
/// - "[科目名]": "account = name in the accounting program";
/// - "[税区分 KEY]" with KEY yayoi, mf or freee: "account = 税区分", where account
///   may also be *支出, *収入 or *振替;
/// - "[残高科目]": "account = 資産|負債|資本";
/// - "[家事按分]": "account = percent" (60, 60%, 33.3 ％), the business share, 0 to 100;
/// - "[決算書]": "account = line of the blue-return statement".
/// Any other line is recorded in ignored_lines. The built-in balance accounts are
/// always known; the file adds to them.
JournalDefinitions parse_journal_definitions(std::string_view text);

}  // namespace moricca::exports
