#include "statements/table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using moricca::statements::Table;

namespace {

// The index keeps a cell in five bytes up to 254 bytes; longer cells are kept
// aside. Cells on both sides of that limit read back whole, in every way a
// table is built and changed, and in any order.
TEST(Table, CellsOnBothSidesOfTheCompactLimitReadBack) {
    const std::size_t limit = 255;
    const std::string below(limit - 1, 'a');
    const std::string at(limit, 'b');
    const std::string above(limit + 1, 'c');

    Table table;
    table.append_row({std::string_view(below), "x", std::string_view(at)});
    table.append_row({"y", std::string_view(above)});
    table.set_cell(0, 1, above);
    table.set_cell(1, 0, "z");
    const std::size_t order[] = {1, 0};
    table.reorder_rows(order);

    const std::vector<std::vector<std::string>> expected = {{"z", above}, {below, above, at}};
    ASSERT_EQ(table.row_count(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(table.row(r), expected[r]) << r;
}

TEST(Table, ADroppedRowLeavesTheKeptCellsAsTheyWere) {
    const std::string big(300, 'd');
    std::string arena = "ab" + big + "cd";
    Table table;
    table.adopt_arena(arena);
    table.add_arena_cell({0, 1});
    table.add_arena_cell({2, static_cast<std::uint32_t>(big.size())});
    table.close_row(false);
    table.add_arena_cell({2, static_cast<std::uint32_t>(big.size())});
    table.add_arena_cell({1, 1});
    table.close_row(true);
    const std::vector<std::vector<std::string>> expected = {{big, "b"}};
    ASSERT_EQ(table.row_count(), 1u);
    EXPECT_EQ(table.row(0), expected[0]);
}

}  // namespace
