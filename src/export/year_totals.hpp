#pragma once
// The year's books: the payments and receipts of several statements over one calendar
// year, by account and month, with each account's business share, and the figures of
// the blue-return statement (青色申告決算書) they come to. The form's lines and their
// sources are described in docs/year-books.md.

#include <array>
#include <cstddef>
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

/// One statement as the year's books read it.
struct YearSource {
    std::string name;  ///< the dataset's name
    const statements::Table* data = nullptr;
    const RowAccounts* accounts = nullptr;  ///< one per row
    std::vector<AmountColumn> amount_columns;
    std::size_t date_column = 0;
    std::optional<DateParts> date_parts;
};

using MonthAmounts = std::array<double, 12>;

/// Which way a line's amounts go.
enum class YearSide { payment, income };

/// One line of the table of accounts by month.
struct YearLine {
    std::string account;
    std::string_view group;  ///< 支出, 収入, 集計外, 未分類 or empty, as group_label gives it
    /// An account of the 支出 or 収入 group has one line, net in its own direction
    /// (payments less refunds, receipts less repayments); any other account one line
    /// per side it has amounts on.
    YearSide side = YearSide::payment;
    std::size_t rows = 0;
    MonthAmounts months{};  ///< 総額 per month
    double total = 0;       ///< 総額
    double share = 100;     ///< 事業割合 in percent
    MonthAmounts business_months{};
    /// 必要経費 (the business part of the total); 0 for 集計外 and 未分類, which no
    /// form line takes.
    double business = 0;
    std::string form_line;  ///< the blue-return line it is totalled on; empty when none
};

/// A sum over lines: a group's, or the whole table's.
struct YearSum {
    std::string label;
    std::string_view group;  ///< as YearLine's
    YearSide side = YearSide::payment;
    std::size_t rows = 0;
    MonthAmounts months{};
    double total = 0;
    double business = 0;
};

/// One line of the blue-return statement's 損益計算書.
struct FormLine {
    std::string number;  ///< the form's line number; empty for a free line past the form's
    std::string name;
    double amount = 0;
    std::vector<std::string> accounts;  ///< totalled on it, in table order
};

/// One row whose date does not read.
struct UndatedRow {
    std::string dataset;
    std::size_t row = 0;  ///< position in the dataset's data
    std::string cell;     ///< the date as the row writes it
};

struct YearTotals {
    int year = 0;
    std::vector<std::string> datasets;
    /// Lines in the order 支出, 収入, no group, 未分類, 集計外; within a group by the
    /// larger total first, then by name.
    std::vector<YearLine> lines;
    /// 支出計 (payment lines of the 支出 group and of no group) and 収入計 (income
    /// lines of the 収入 group and of no group), always; then the 未分類 and 集計外
    /// lines counted apart, one sum per side they have lines on.
    std::vector<YearSum> sums;
    /// The 損益計算書 lines from 売上(収入)金額 to 差引金額, in the form's order.
    std::vector<FormLine> form;
    /// 月別売上(収入)金額及び仕入金額: sales and purchases per month.
    MonthAmounts monthly_sales{};
    MonthAmounts monthly_purchases{};
    double miscellaneous_income = 0;  ///< 雑収入
    /// Accounts with amounts that go to no line of the form (not 集計外, 未分類 or
    /// wholly private).
    std::vector<std::string> unmapped;
    std::vector<UndatedRow> undated;
    /// Rows dated in another year, left out.
    std::size_t other_year_rows = 0;
    /// Amount cells that hold text that is no amount; they add nothing.
    std::size_t unreadable_cells = 0;
    /// Rows counted in the table.
    std::size_t rows = 0;
};

/// The form lines an account can be mapped to: the 損益計算書's printed lines.
const std::vector<std::string_view>& printed_form_lines();

/// The line `account` is totalled on: its [決算書] line; else its own name, or the
/// name journal.txt writes it as, when that is a printed line (売上高 and 売上 count
/// as 売上(収入)金額, 仕入 and 仕入高 as 仕入金額); else none. An account of the
/// 支出 group with neither goes to no line and is listed as unmapped.
std::string form_line_of(const JournalDefinitions& definitions, const std::string& account);

/// The year's books of `sources` for calendar year `year`. Each row's date is read as
/// the journal reads it (RowDates, `year` for dates without one where the statement
/// gives none), its amounts with read_row_amounts, its account's group from `types`,
/// its business share and form line from `definitions`. Rows dated in another year
/// are counted and left out; rows without a readable date are listed.
YearTotals year_totals(const std::vector<YearSource>& sources, int year,
                       const rules::TypeTable& types, const JournalDefinitions& definitions);

/// The year's books as CSV (byte-order mark, CR LF): a title block, the table of
/// accounts by month with its sums, the 損益計算書 lines, the monthly sales and
/// purchases, the unmapped accounts and the rows without a date.
std::string year_totals_csv(const YearTotals& totals);

/// The same figures as JSON (two-space indent, LF).
std::string year_totals_json(const YearTotals& totals);

/// "1月" … "12月".
std::string month_label(std::size_t month_index);

/// A business share as the tables write it: "60%", "33.3%".
std::string share_text(double percent);

/// True for the groups counted apart: 集計外 and 未分類.
bool counted_apart(std::string_view group);

/// "支出" or "収入".
std::string_view side_label(YearSide side);

}  // namespace moricca::exports
