#pragma once
// The new row order of a column sort. The order is computed apart from the table,
// which is rearranged only once the whole order is known (Table::reorder_rows), so
// a sort that fails leaves the rows as they were.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "statements/table.hpp"

namespace moricca::datasets {

enum class SortDirection { ascending, descending };

/// The rows of `table` ordered by their cells at `column`, as a permutation for
/// Table::reorder_rows. Each cell gives one key:
/// - a number when the cell without its ASCII commas reads as one
///   (text::parse_number_without_commas); compared numerically, NaN above every
///   other number and equal to another NaN;
/// - otherwise a text: the whole cell lower-cased (text::to_lower), compared by code
///   points;
/// - nothing when the row has no cell at `column` or the cell is empty.
/// Ascending gives numbers, then texts, then the rows without a key; descending
/// reverses the comparison of keys, so those come first and the numbers last. Rows
/// with equal keys keep their relative order in both directions.
std::vector<std::size_t> cell_sort_order(const statements::Table& table, std::size_t column,
                                         SortDirection direction);

/// Rows ordered by the lower-cased text of their accounts: row r's account is
/// `accounts[row_accounts[r]]`. Each distinct account is lower-cased once. Rows with
/// equal keys keep their relative order in both directions. Throws std::out_of_range
/// when a row names a position past `accounts`.
std::vector<std::size_t> account_sort_order(std::span<const std::uint32_t> row_accounts,
                                            std::span<const std::string_view> accounts,
                                            SortDirection direction);

/// The same with each row's account given as its text.
std::vector<std::size_t> account_sort_order(std::span<const std::string_view> row_accounts,
                                            SortDirection direction);

}  // namespace moricca::datasets
