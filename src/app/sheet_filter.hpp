#pragma once
// Which stored rows the sheet lists when the user narrows it to the unclassified
// ones, and the status line that says so.

#include <cstddef>
#include <string>
#include <vector>

#include "app/view.hpp"

namespace moricca::app {

/// The stored rows of `sheet` whose account is 未分類, in stored order.
std::vector<std::size_t> unclassified_rows(const Sheet& sheet);

/// Narrows `sheet` to its unclassified rows (`only_unclassified`) or lists every row.
void filter_unclassified(Sheet& sheet, bool only_unclassified);

/// "「{name}」を表示中 ({rows}行, {n}行分類済み)", followed while the sheet is
/// narrowed by " — 未分類のみ表示: {shown}行".
std::string sheet_status(const std::string& name, const Sheet& sheet);

}  // namespace moricca::app
