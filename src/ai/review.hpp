#pragma once
// What the review dialog shows and gives back.

#include <functional>
#include <string>
#include <vector>

#include "text/ordered_map.hpp"

namespace moricca::ai {

/// One proposed pair of the model's answer.
struct ReviewRow {
    std::string shop;
    std::string account;  ///< the account text, or the JSON text of a non-text value
    bool ticked = true;   ///< initial state of the check box
    bool enabled = true;  ///< false: shown for information only, never appended
    std::string reason;   ///< why a disabled row cannot be approved (shown in the row)
    /// false: `account` is the JSON text of a value that is not text
    bool account_is_text = true;
};
using ReviewRows = std::vector<ReviewRow>;

/// Shop name → account, in approval order.
using ApprovedMap = text::OrderedMap<std::string>;

/// Called with the ticked, enabled rows; returns true when the dialog should close.
using ApproveAction = std::function<bool(const ApprovedMap& approved)>;

}  // namespace moricca::ai
