#pragma once
// The totals by account as the totals dialog shows them, every text made ready, so
// the dialog only lays them out.

#include <string>
#include <vector>

namespace moricca::app {

struct TotalsView {
    /// The dialog's title, naming the dataset.
    std::string title;
    /// The table's headings, those of the totals file.
    std::vector<std::string> headings;
    /// One row per account (its name with its symbol), then the 合計 row; amounts as
    /// every window shows them (exports::display_amount).
    std::vector<std::vector<std::string>> rows;

    /// One bar of the chart: an account's payment total.
    struct Bar {
        std::string label;  ///< the account with its symbol
        double amount = 0;

        bool operator==(const Bar&) const = default;
    };
    /// Accounts inside the totals that have payments, largest first.
    std::vector<Bar> payment_bars;
    /// What the totals left out, or empty.
    std::string note;
};

}  // namespace moricca::app
