#pragma once
// A statement's rows with the account each row classifies under, for the tests of
// what is made from classified rows (journal, year's books).

#include <string>
#include <utility>
#include <vector>

#include "export/row_accounts.hpp"
#include "statements/table.hpp"

namespace moricca::testing {

struct AccountedTable {
    statements::Table data;
    exports::RowAccounts accounts;
};

/// The table of `rows`, each given with its account first.
inline AccountedTable accounted_table(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& rows) {
    AccountedTable table;
    std::vector<std::vector<std::string>> cells;
    for (const auto& [account, row] : rows) {
        table.accounts.push_back(account);
        cells.push_back(row);
    }
    table.data = statements::Table(cells);
    return table;
}

}  // namespace moricca::testing
