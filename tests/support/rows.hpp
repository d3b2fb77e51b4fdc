#pragma once
// Tables as nested lists, for comparing in tests.

#include <string>
#include <vector>

#include "statements/table.hpp"

namespace moricca::testing {

using Rows = std::vector<std::vector<std::string>>;

inline Rows rows_of(const statements::Table& table) {
    Rows rows;
    for (std::size_t r = 0; r < table.row_count(); ++r) rows.push_back(table.row(r));
    return rows;
}

}  // namespace moricca::testing
