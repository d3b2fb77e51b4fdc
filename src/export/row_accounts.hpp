#pragma once
// Each row's account, kept as an index into the distinct account names so that a
// million rows share a handful of strings.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "statements/table.hpp"

namespace moricca::exports {

class RowAccounts {
public:
    /// Appends the account of the next row.
    void push_back(std::string_view account) {
        auto it = index_.find(account);
        if (it == index_.end()) {
            it = index_.emplace(std::string(account), static_cast<std::uint32_t>(names_.size()))
                     .first;
            names_.emplace_back(account);
        }
        of_row_.push_back(it->second);
    }
    void reserve(std::size_t rows) { of_row_.reserve(rows); }

    std::size_t row_count() const { return of_row_.size(); }
    /// The plain account name of row `row`.
    std::string_view operator[](std::size_t row) const { return names_[of_row_[row]]; }
    /// Distinct accounts in order of first appearance.
    const std::vector<std::string>& names() const { return names_; }
    /// Per row: the position of its account in names().
    const std::vector<std::uint32_t>& of_row() const { return of_row_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<std::string> names_;
    std::vector<std::uint32_t> of_row_;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> index_;
};

/// The accounts of a dataset's own account column: each row's cell at `column`, empty
/// for a row that ends before it.
inline RowAccounts accounts_of_column(const statements::Table& data, std::size_t column) {
    RowAccounts accounts;
    accounts.reserve(data.row_count());
    for (std::size_t row = 0; row < data.row_count(); ++row)
        accounts.push_back(data.cell_or_empty(row, column));
    return accounts;
}

}  // namespace moricca::exports
