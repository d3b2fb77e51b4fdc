#pragma once
// The amounts of one statement row, read from its amount cells in every form a
// statement writes them. The account totals and the journal both read rows here, so
// they cannot disagree about a row.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/dataset.hpp"
#include "statements/table.hpp"

namespace moricca::exports {

/// What a dataset column holds for the amounts of a row.
enum class AmountColumn {
    none,
    payment,
    income,
    signed_amount,  ///< one column for both: negative is a payment, positive a deposit
    direction,      ///< a flag (入金, 出金, 預入, 引出, +, - ...) for the `amount` column
    amount,         ///< an amount whose side the row's `direction` cell names
};

/// Per header: payment when it contains one of `payment_keywords`, else income when it
/// contains one of `income_keywords`, else none.
std::vector<AmountColumn> amount_columns(const std::vector<std::string>& headers,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords);

/// Per header: by `roles` (one per column, the import's role names) when there are
/// any, else by the keywords as above. A column without a role, or with a role that
/// is no amount, is none.
std::vector<AmountColumn> amount_columns(const std::vector<std::string>& headers,
                                         const std::vector<std::string>& roles,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords);

/// `columns` with every payment or income column whose filled cells in `data` hold no
/// amount at all set to none: a heading such as 支払区分（回数） holds a payment
/// keyword, while its cells ("１回", "一括") say how a purchase is paid, not what it
/// cost. A column with no filled cell, or with one amount among words, is kept.
std::vector<AmountColumn> without_wordy_columns(std::vector<AmountColumn> columns,
                                                const statements::Table& data);

/// The roles a dataset's import gave its columns (the record's member "roles"), or
/// none when it was read by its heading alone.
std::vector<std::string> dataset_roles(const datasets::Dataset& record);

/// The amount columns of a dataset: by its roles when it has them, else by keyword
/// without the columns that hold no amount (without_wordy_columns).
std::vector<AmountColumn> amount_columns(const datasets::Dataset& record,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords);

/// The side a direction cell names: payment (出金, 引出, 支払, 払出, -), income
/// (入金, 預入, 預け入れ, 預り, +), or none for anything else.
AmountColumn read_direction(std::string_view cell);

/// One cell read as an amount.
struct CellAmount {
    enum class Kind {
        empty,       ///< nothing but white space: no amount, and nothing wrong
        amount,      ///< `value` holds the amount
        unreadable,  ///< text that is no amount (a word, "inf", two numbers ...)
    };
    Kind kind = Kind::empty;
    double value = 0;

    bool operator==(const CellAmount&) const = default;
};

/// Reads a statement's amount cell. White space at both ends and between the parts
/// is ignored. The number is digits of any script (full-width ones included) with
/// ASCII or full-width commas anywhere between them and at most one decimal point
/// ("." or "．"). Before it may stand a sign ("-", "+", "−", "－", or "▲" and "△"
/// for a negative amount) and a yen sign ("¥", "￥" or "\", in either order with the
/// sign); after it "円"; and the whole may stand in parentheses, ASCII or full-width,
/// for a negative amount: "▲500", "△1,600", "1,000円", "￥1,400", "(1,800)",
/// "－１，２００" all read.
CellAmount read_amount(std::string_view cell);

/// The amounts of one row, each cell read with read_amount.
struct RowAmounts {
    /// Sum of the payment cells; negative for a refund written as a negative payment.
    double payment = 0;
    /// Sum of the income cells.
    double income = 0;
    /// Cells of amount columns that hold text read_amount cannot read; they add nothing.
    std::size_t unreadable = 0;
    /// The first such cell's column.
    std::size_t first_unreadable_column = 0;

    bool operator==(const RowAmounts&) const = default;
};

/// The amounts of row `row` of `data`, by what `columns` (one per dataset column)
/// says each column holds. A row shorter than `columns` has empty cells in the rest.
/// A signed cell adds its negative value to the payment and its positive value to the
/// income. An `amount` cell goes to the side the row's first direction cell names; a
/// direction cell naming neither side makes the amount unreadable (the flag's column).
RowAmounts read_row_amounts(const std::vector<AmountColumn>& columns, const statements::Table& data,
                            std::size_t row);

/// True when some column holds an amount (payment, income, signed or flagged).
bool has_amount_column(const std::vector<AmountColumn>& columns);

}  // namespace moricca::exports
