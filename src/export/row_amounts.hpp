#pragma once
// The amounts of one statement row, read from its amount cells in every form a
// statement writes them. The account totals and the journal both read rows here, so
// they cannot disagree about a row.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/table.hpp"

namespace moricca::exports {

/// What a dataset column holds for the amounts of a row.
enum class AmountColumn { none, payment, income };

/// Per header: payment when it contains one of `payment_keywords`, else income when it
/// contains one of `income_keywords`, else none.
std::vector<AmountColumn> amount_columns(const std::vector<std::string>& headers,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords);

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
RowAmounts read_row_amounts(const std::vector<AmountColumn>& columns, const datasets::Table& data,
                            std::size_t row);

/// True when some column is a payment or income column.
bool has_amount_column(const std::vector<AmountColumn>& columns);

}  // namespace moricca::exports
