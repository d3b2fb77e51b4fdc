#pragma once
// Statement layouts remembered per company: what the user said about one statement
// (where its heading is, that it has none, the role of each column) is kept in
// statement_layouts.txt beside the definition files and applied to the next statement
// of the same company.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/moricca.hpp"
#include "statements/statement_layouts.hpp"

namespace moricca::app {

/// The company a statement file belongs to: the company identifier of its dataset name.
std::string company_of_statement(const std::filesystem::path& statement_file);

/// The remembered layouts (none when the file is missing); throws text::FileError when
/// it cannot be read.
statements::LayoutBook read_layout_book(const State& state);

/// The layout remembered for the company of `statement_file`; nullopt when there is
/// none or the file cannot be read.
std::optional<statements::StatementLayout> remembered_layout(
    const State& state, const std::filesystem::path& statement_file);

/// Keeps `layout` for the company of `statement_file`, rewriting the file through the
/// one writer and keeping every other company's layout.
Outcome remember_layout(const State& state, const std::filesystem::path& statement_file,
                        const statements::StatementLayout& layout);

/// The status note of an import that used a remembered layout.
std::string remembered_layout_note(const std::string& company);

/// The question after importing a statement none of whose headings holds a shop keyword.
inline constexpr std::string_view NO_SHOP_COLUMN_QUESTION =
    "店名の列が見つかりません。列を指定して読み込みますか？";

/// The warning line of the same case where nobody can be asked.
std::string no_shop_column_warning(const std::string& file_name);

/// True when `heading` holds one of the shop keywords in use.
bool is_shop_keyword_heading(const State& state, std::string_view heading);

/// Appends `keyword` to shop_keywords.txt through the one writer, keeping every line
/// the file has (a missing file starts with the built-in keywords), then reads the
/// keywords again and redraws the sheet.
Outcome add_shop_keyword(Moricca& app, const std::string& keyword);

/// Each column's role as the import reads it: the layout's roles where it gives them,
/// else 店名 for the column the shop keywords pick first, 支払金額 and 入金金額 for
/// the columns the totalling keywords find that hold amounts, 日付 for the first other heading that
/// holds 日, and そのまま for the rest.
std::vector<std::string> column_roles(const State& state, const StatementImport& import);

}  // namespace moricca::app
