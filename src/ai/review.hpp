#pragma once
// What the review dialog shows and gives back.

#include <functional>
#include <string>
#include <vector>

#include "text/ordered_map.hpp"

namespace moricca::ai {

/// Why a pair the rule file could hold is shown unticked: the answer does not fit
/// the request, or the user turned the shop down before. Bits of ReviewRow::flags.
namespace answer_flag {
inline constexpr unsigned unasked = 1u << 0;       ///< a shop the request did not name
inline constexpr unsigned unclassified = 1u << 1;  ///< the answer is "未分類" or empty
inline constexpr unsigned new_account = 1u << 2;   ///< neither rule book nor symbols know it
inline constexpr unsigned declined = 1u << 3;      ///< turned down in an earlier review
}  // namespace answer_flag

/// One proposed pair of the model's answer.
struct ReviewRow {
    std::string shop;
    std::string account;  ///< the account text, or the JSON text of a non-text value
    bool ticked = true;   ///< initial state of the check box
    bool enabled = true;  ///< false: shown for information only, never appended
    /// Why a disabled row cannot be approved, or why an enabled one starts unticked
    /// (shown in the row); empty for a plain pair.
    std::string reason;
    /// false: `account` is the JSON text of a value that is not text
    bool account_is_text = true;
    /// answer_flag bits; a row with any of them starts unticked.
    unsigned flags = 0;
};
using ReviewRows = std::vector<ReviewRow>;

/// Shop name → account, in approval order.
using ApprovedMap = text::OrderedMap<std::string>;

/// Called with the ticked, enabled rows; returns true when the dialog should close.
using ApproveAction = std::function<bool(const ApprovedMap& approved)>;

}  // namespace moricca::ai
