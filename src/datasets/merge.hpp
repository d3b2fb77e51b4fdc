#pragma once
// The overview of the stored datasets and the merged view built from several of
// them, without the dialog: its lines, its refusals, the merge and the texts.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/dataset.hpp"
#include "datasets/refusal.hpp"

namespace moricca::datasets {

/// Store name of the merged view. Names beginning with "_" are the program's views
/// and never appear in the overview.
inline constexpr std::string_view MERGED_VIEW_NAME = "_統合ビュー";
/// First heading of the merged view; its cells name each row's source dataset.
inline constexpr std::string_view SOURCE_FILE_HEADING = "ソースファイル";

/// The company a dataset name points to: the leading run of ASCII letters in lower
/// case ("ABC2024Q2" → "abc"), or the whole name in lower case when it does not
/// begin with one.
std::string get_company_identifier(std::string_view name);

/// The heading without month markers: a leading "1月" (not "1月度") with the white
/// space after it, every "(12月)", every "3月度" with the white space after it, then
/// white space at both ends. Digits of every script count. May return the empty text.
std::string normalize_header(std::string_view heading);

inline constexpr std::string_view OVERVIEW_TITLE = "全データセットの概要";
inline constexpr std::string_view OVERVIEW_LABEL =
    "統合したいデータセットを選択してください (Ctrl/Shiftで複数選択)";
inline constexpr std::string_view OVERVIEW_MERGE_BUTTON = "選択したデータを統合表示";
inline constexpr std::string_view OVERVIEW_CLOSE_BUTTON = "閉じる";

struct OverviewColumn {
    std::string_view heading;
    int width;  ///< pixels
    bool right_aligned;
};
inline constexpr std::array<OverviewColumn, 4> OVERVIEW_COLUMNS{{
    {"データセット名", 200, false},
    {"行数", 80, true},
    {"列数", 80, true},
    {"作成日時", 200, false},
}};

/// One line of the overview table, identified by its dataset name.
struct OverviewLine {
    std::string name;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::string created;   ///< as shown, see created_display
    std::string preamble;  ///< the lines above the statement's heading (preamble_text)

    bool operator==(const OverviewLine&) const = default;
};

/// The overview's lines: every dataset whose name does not begin with "_", sorted by
/// name in code-point order.
std::vector<OverviewLine> overview_lines(const Store& store);

/// How the overview shows `created`: empty when missing or empty; an ISO 8601 date
/// or date and time as "YYYY-MM-DD HH:MM:SS" (a date alone at 00:00:00, fraction
/// and zone offset dropped, the clock time as stored); anything else unchanged.
std::string created_display(const std::optional<std::string>& created);

/// The overview refuses an empty store (information box), before any dialog.
std::optional<Refusal> check_overview(const Store& store);

/// The merge button refuses an empty selection (warning) and names of more than one
/// company (error); the dialog stays open after either.
std::optional<Refusal> check_merge_selection(std::span<const std::string> selected);

/// The selected names in the order the overview lists them, whatever the order of
/// clicking.
std::vector<std::string> in_overview_order(std::vector<std::string> selected);

/// Builds the merged view of the datasets `names`, in that order; names not in the
/// store contribute nothing. Headings are "ソースファイル" and then each normalised
/// heading once, in order of first appearance; a heading that normalises to the
/// empty text is left out with its cells. Every row is as wide as the headings and
/// starts with its dataset's name; a later source column with the same normalised
/// heading overwrites an earlier one, even with an empty cell, where the row has a
/// cell for it. `hash` is empty. When every source has roles (ROLES_MEMBER), the view
/// has them too: each column's from the first source that has it, そのまま for
/// "ソースファイル". Nothing for an empty list.
std::optional<Dataset> merge_datasets(const Store& store, std::span<const std::string> names,
                                      std::string created);

/// Stores the merged view under "_統合ビュー": in the old view's place when there is
/// one, at the end otherwise.
void store_merged_view(Store& store, Dataset merged);

/// Status line after a merge of `count` names (success colour).
std::string merge_status(std::size_t count);

}  // namespace moricca::datasets
