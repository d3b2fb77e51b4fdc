#pragma once
// Totals by account: the payment and income amounts of the current dataset's rows,
// summed per account, ordered by group, and written as CSV.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export/row_accounts.hpp"
#include "export/row_amounts.hpp"
#include "rules/rule_set.hpp"
#include "statements/table.hpp"

namespace moricca::exports {

/// The name of the last line, the sum over every group except 集計外.
inline constexpr std::string_view GRAND_TOTAL_NAME = "合計";

/// The heading row of the totals file.
inline constexpr std::string_view TOTALS_HEADINGS[] = {"科目",     "区分",     "件数",
                                                       "支出合計", "収入合計", "差引"};

/// The 区分 group_label gives.
inline constexpr std::string_view LABEL_EXPENSE = "支出";
inline constexpr std::string_view LABEL_INCOME = "収入";
inline constexpr std::string_view LABEL_EXCLUDED = "集計外";
inline constexpr std::string_view LABEL_UNCLASSIFIED = "未分類";

/// Where lines of the 区分 `label` stand among the others: 支出, 収入, no group,
/// 未分類, 集計外.
int group_rank(std::string_view label);

/// The 区分 of an account: 支出, 収入, 集計外 or 未分類 from its group in `types`,
/// 未分類 for the fixed account of unclassified rows, and empty without a group.
std::string_view group_label(const rules::TypeTable& types, std::string_view account);

/// One line of the totals file.
struct TotalsLine {
    std::string account;
    std::string_view group;  ///< as group_label gives it
    std::size_t count = 0;   ///< rows
    double payment = 0;
    double income = 0;
    double difference = 0;  ///< income minus payment

    bool operator==(const TotalsLine&) const = default;
};

struct Totals {
    /// One line per account, ordered by group (支出, 収入, no group, 未分類, 集計外),
    /// then by the larger of payment and income descending, then by account name.
    std::vector<TotalsLine> lines;
    /// The line 合計 over every line whose group is not 集計外.
    TotalsLine grand_total;
    /// Amount cells that read_amount cannot read, left out of the sums.
    std::size_t left_out = 0;
};

/// No header names an amount column: the keywords that were looked for.
struct NoAmountColumn {
    std::vector<std::string> payment_keywords;
    std::vector<std::string> income_keywords;
};

/// Totals of the rows of `data` by the accounts in `accounts` (one per row). Each row's
/// payment and income are those of read_row_amounts; a short row's missing cells
/// count as empty. The amount columns are those `roles` give (one per column) when
/// there are any, else those the keywords find that hold amounts
/// (without_wordy_columns). NoAmountColumn when no column holds
/// an amount.
std::variant<Totals, NoAmountColumn> compute_totals(
    const std::vector<std::string>& headers, const statements::Table& data,
    const RowAccounts& accounts, const std::vector<std::string>& payment_keywords,
    const std::vector<std::string>& income_keywords, const rules::TypeTable& types,
    const std::vector<std::string>& roles = {});

/// The totals file: byte-order mark, the heading row, the lines, the 合計 line; CR LF
/// line ends; amounts written with format_amount.
std::string totals_csv(const Totals& totals);

/// Warning box text when no header names an amount column.
std::string no_amount_column_warning(const NoAmountColumn& missing);

/// Added to the status line after the totals were written: empty when no cell was
/// left out, else how many were.
std::string left_out_status_suffix(std::size_t left_out);

}  // namespace moricca::exports
