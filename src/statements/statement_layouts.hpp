#pragma once
// The file of remembered statement layouts, one block per company:
//
//   [aoba]
//   見出し=なし
//   先頭の行=2
//   列=日付,店名,そのまま,そのまま,そのまま,支払金額,そのまま
//   末尾の行=1
//   エンコーディング=cp932
//   区切り=タブ
//
// 見出し is the heading's line number or なし; 先頭の行 the first row's line when there
// is no heading. Every key may be left out. Lines beginning with "#" are comments.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "statements/heading.hpp"

namespace moricca::statements {

inline constexpr std::string_view STATEMENT_LAYOUTS_FILE_NAME = "statement_layouts.txt";

/// Roles separated by commas (blanks around them ignored); nullopt when one is not a role.
std::optional<std::vector<std::string>> parse_roles(std::string_view text);

/// Company identifier → layout, in file order; a later block of a company replaces
/// the earlier one in its place.
using LayoutBook = std::vector<std::pair<std::string, StatementLayout>>;

/// The layouts of a file's text. Lines the reader does not know are skipped.
LayoutBook parse_statement_layouts(std::string_view text);

/// The file's text for `book`, with a comment heading; LF line ends.
std::string statement_layouts_text(const LayoutBook& book);

/// One layout on one line, its keys separated by "; " ("見出し=4; 列=日付,店名"), as a
/// prompt shows it; an empty layout gives the empty text.
std::string layout_line(const StatementLayout& layout);

/// The layout of such a line (";" or line breaks between keys); nullopt when the line
/// holds a key with a value it does not take, or no key at all.
std::optional<StatementLayout> parse_layout_line(std::string_view line);

/// The layout of `company`, or null.
const StatementLayout* find_layout(const LayoutBook& book, std::string_view company);

/// Puts `layout` under `company`, replacing one that is there in its place.
void put_layout(LayoutBook& book, std::string company, StatementLayout layout);

}  // namespace moricca::statements
