#pragma once
// The rename, delete and arrange commands of the dataset toolbar, without their
// dialogs: the checks that decide whether they go on, the new store order and the
// texts they show.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/dataset.hpp"
#include "datasets/refusal.hpp"

namespace moricca::datasets {

/// The six choices of the arrange dialog, in the dialog's order.
enum class ArrangeOrder { name, name_desc, date, date_desc, rows, rows_desc };

struct ArrangeChoice {
    ArrangeOrder order;
    std::string_view value;  ///< "name", "name_desc", …
    std::string_view label;  ///< the radio button's text
};

/// The dialog's radio buttons from top to bottom; the first is selected on opening.
inline constexpr std::array<ArrangeChoice, 6> ARRANGE_CHOICES{{
    {ArrangeOrder::name, "name", "名前順（昇順 A→Z）"},
    {ArrangeOrder::name_desc, "name_desc", "名前順（降順 Z→A）"},
    {ArrangeOrder::date, "date", "作成日時順（古い→新しい）"},
    {ArrangeOrder::date_desc, "date_desc", "作成日時順（新しい→古い）"},
    {ArrangeOrder::rows, "rows", "行数順（少ない→多い）"},
    {ArrangeOrder::rows_desc, "rows_desc", "行数順（多い→少ない）"},
}};

inline constexpr std::string_view ARRANGE_DIALOG_TITLE = "データセット整頓";
inline constexpr std::string_view ARRANGE_DIALOG_LABEL = "整頓方法を選択してください:";
inline constexpr std::string_view ARRANGE_APPLY = "適用";
inline constexpr std::string_view ARRANGE_CANCEL = "キャンセル";
inline constexpr std::string_view ARRANGED_STATUS = "データセットを整頓しました";

/// The order whose value text is `value`, or nothing.
std::optional<ArrangeOrder> arrange_order_from_value(std::string_view value);

/// Positions of the store's entries in their arranged order, for Store::reorder.
/// One stable sort: ties keep their store order in both directions. Names and
/// `created` compare by code point; a record without `created` counts as the empty
/// text, so it comes first ascending and last descending.
std::vector<std::size_t> arranged_positions(const Store& store, ArrangeOrder order);

/// Rebuilds the store in the arranged order; the records and names stay the same.
void arrange_store(Store& store, ArrangeOrder order);

/// The arrange command refuses an empty store (information box), before any dialog.
std::optional<Refusal> check_arrange(const Store& store);

/// Rename and delete refuse when no dataset is current (warning box).
std::optional<Refusal> check_current_dataset(const Store& store,
                                             const std::optional<std::string>& current);

inline constexpr std::string_view RENAME_PROMPT_TITLE = "名前変更";
inline constexpr std::string_view RENAME_PROMPT_TEXT = "新しい名前を入力:";

/// What the rename command does with the prompt's answer.
struct RenameCheck {
    enum class Outcome { rename, stop_silently, refuse };
    Outcome outcome = Outcome::rename;
    Refusal refusal;  ///< the box to show when `outcome` is refuse

    bool operator==(const RenameCheck&) const = default;
};

/// Checks the prompt's answer (nothing when the prompt was cancelled) for renaming
/// `current`. A cancelled prompt, an empty answer or the current name itself stop
/// silently; a name already in the store is refused with an error box. The answer
/// is taken exactly as typed, white space at its ends included.
RenameCheck check_rename(const Store& store, std::string_view current,
                         const std::optional<std::string>& answer);

/// Status line after a rename (text only).
std::string rename_status(std::string_view new_name);

/// The delete command's yes/no question (title "確認").
std::string delete_question(std::string_view name);
inline constexpr std::string_view DELETED_STATUS = "データセットを削除しました";

}  // namespace moricca::datasets
