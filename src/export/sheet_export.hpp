#pragma once
// The bytes of the two sheet exports: the current sheet, whole or only the columns
// whose check boxes are on.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/row_accounts.hpp"
#include "statements/table.hpp"

namespace moricca::exports {

/// Every export file starts with it, so spreadsheet programs set to a Japanese
/// code page still read the file as UTF-8.
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

/// The heading of the account column.
inline constexpr std::string_view ACCOUNT_COLUMN = "科目";

/// Warning box text of the selected-columns export when every check box is off.
inline constexpr const char* NO_COLUMN_CHOSEN_WARNING =
    "エクスポートする列が選択されていません。\n"
    "列のチェックボックスを1つ以上オンにしてから、もう一度実行してください。";

/// The text of display column `column` in row `row` (position in the dataset's
/// data), as it is written: the account column holds the plain account name.
using CellAccessor = std::function<std::string_view(std::size_t row, std::size_t column)>;

/// The sheet as CSV: byte-order mark, a heading row of the display column names,
/// then `row_count` rows in order; CR LF line ends, cells quoted where needed.
std::string sheet_csv(const std::vector<std::string>& columns, std::size_t row_count,
                      const CellAccessor& cell);

/// Like sheet_csv, with only the display columns at the positions in `chosen`, in
/// that order.
std::string sheet_csv(const std::vector<std::string>& columns, std::size_t row_count,
                      const CellAccessor& cell, std::span<const std::size_t> chosen);

/// The display indices whose check box is on, in display order.
std::vector<std::size_t> chosen_columns(const std::vector<bool>& checkboxes);

/// The position of a dataset's own account column: the first header that is
/// exactly "科目". nullopt when the account column is computed.
std::optional<std::size_t> own_account_column(const std::vector<std::string>& headers);

/// The cells of the sheet of a dataset with these headers and rows. With its own
/// account column the display columns are the headers and the cells are the
/// dataset's; otherwise display column 0 holds `accounts[row]` and column c the
/// dataset's column c - 1. The arguments must outlive the accessor.
CellAccessor sheet_cells(const std::vector<std::string>& headers, const statements::Table& data,
                         const RowAccounts& accounts);

}  // namespace moricca::exports
