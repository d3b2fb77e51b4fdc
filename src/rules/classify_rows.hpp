#pragma once
// Every row of a table classified, each distinct shop name once.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rules/classify.hpp"
#include "statements/table.hpp"

namespace moricca::rules {

/// The account of every row of a table.
struct RowClassification {
    /// Per row: its account's place in `accounts`.
    std::vector<std::uint32_t> row_account;
    /// The distinct accounts, in the order their first rows come; views into the rule
    /// set the classifier was built over.
    std::vector<std::string_view> accounts;
};

/// Classifies each distinct shop name of `data` once and gives every row its account.
/// A long table's rows are gone through on two threads; the outcome is the same.
RowClassification classify_rows(const statements::Table& data, const ShopColumns& columns,
                                const Classifier& classifier);

}  // namespace moricca::rules
