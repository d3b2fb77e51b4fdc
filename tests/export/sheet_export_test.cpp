#include "export/sheet_export.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moricca;
using exports::sheet_csv;

namespace {

const std::string BOM = "\xEF\xBB\xBF";

exports::RowAccounts accounts_of(std::initializer_list<std::string_view> names) {
    exports::RowAccounts accounts;
    for (auto name : names) accounts.push_back(name);
    return accounts;
}

// A statement without its own account column: quoting, a short and a long row.
struct ComputedSheet : ::testing::Test {
    std::vector<std::string> headers = {"日付", "摘要", "金額", "備考,メモ"};
    std::vector<std::string> columns = {"科目", "日付", "摘要", "金額", "備考,メモ"};
    statements::Table data = {
        {"2024/04/01", "カフェ, ミモザ", "1,320", ""},
        {"2024/04/02", "店 \"A\"", "500", "行\r\n分け"},
        {"2024/04/03"},
        {"2024/04/04", "ブックス青空", "2970", "", "見出しのない列"},
    };
    exports::RowAccounts accounts = accounts_of({"会議費", "未分類", "食費", "図書費"});
};

TEST_F(ComputedSheet, WritesEveryColumnWithThePlainAccountName) {
    EXPECT_EQ(sheet_csv(columns, data.row_count(), exports::sheet_cells(headers, data, accounts)),
              BOM +
                  "科目,日付,摘要,金額,\"備考,メモ\"\r\n"
                  "会議費,2024/04/01,\"カフェ, ミモザ\",\"1,320\",\r\n"
                  "未分類,2024/04/02,\"店 \"\"A\"\"\",500,\"行\r\n分け\"\r\n"
                  "食費,2024/04/03,,,\r\n"
                  "図書費,2024/04/04,ブックス青空,2970,\r\n");
}

TEST_F(ComputedSheet, WritesOnlyTheChosenColumnsInDisplayOrder) {
    struct Case {
        std::vector<bool> checkboxes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{true, false, false, true, false},
         "科目,金額\r\n会議費,\"1,320\"\r\n未分類,500\r\n食費,\r\n図書費,2970\r\n"},
        {{false, false, true, false, true},
         "摘要,\"備考,メモ\"\r\n\"カフェ, ミモザ\",\r\n\"店 \"\"A\"\"\",\"行\r\n分け\"\r\n,\r\n"
         "ブックス青空,\r\n"},
        {{false, true, false, false, false},
         "日付\r\n2024/04/01\r\n2024/04/02\r\n2024/04/03\r\n2024/04/04\r\n"},
    };
    auto cells = exports::sheet_cells(headers, data, accounts);
    for (const auto& c : cases) {
        auto chosen = exports::chosen_columns(c.checkboxes);
        EXPECT_EQ(sheet_csv(columns, data.row_count(), cells, chosen), BOM + c.expected);
    }
}

TEST(SheetExport, OwnAccountColumnIsWrittenAsStored) {
    std::vector<std::string> headers = {"日付", "金額", "科目"};
    statements::Table data = {{"2024/04/01", "100", "食費"}, {"2024/04/02"}, {"", "", "", "余り"}};
    exports::RowAccounts unused;
    EXPECT_EQ(sheet_csv(headers, data.row_count(), exports::sheet_cells(headers, data, unused)),
              BOM + "日付,金額,科目\r\n2024/04/01,100,食費\r\n2024/04/02,,\r\n,,\r\n");
}

TEST(SheetExport, EmptyDatasetGivesTheHeadingRowOnly) {
    std::vector<std::string> headers;
    statements::Table data;
    exports::RowAccounts accounts;
    EXPECT_EQ(sheet_csv({"科目"}, 0, exports::sheet_cells(headers, data, accounts)),
              BOM + "科目\r\n");
}

TEST(SheetExport, ChosenColumnsAndOwnAccountColumn) {
    EXPECT_EQ(exports::chosen_columns({}), std::vector<std::size_t>{});
    EXPECT_EQ(exports::chosen_columns({false, false}), std::vector<std::size_t>{});
    EXPECT_EQ(exports::chosen_columns({true, false, true}), (std::vector<std::size_t>{0, 2}));

    EXPECT_EQ(exports::own_account_column({"日付", "科目", "科目"}), 1u);
    EXPECT_EQ(exports::own_account_column({"勘定科目", " 科目", "科目 "}), std::nullopt);
    EXPECT_EQ(exports::own_account_column({}), std::nullopt);
}

TEST(SheetExport, LargeSheetIsWrittenWhole) {
    // More rows than the sample the output size is estimated from, and rows that
    // grow longer after it, so the estimate falls short.
    constexpr std::size_t rows = 5000;
    std::vector<std::string> texts(rows);
    for (std::size_t r = 0; r < rows; ++r) texts[r] = std::string(r < 1000 ? 1 : 40, 'x');
    std::string expected = BOM + "a\r\n";
    for (const auto& t : texts) expected += t + "\r\n";
    EXPECT_EQ(sheet_csv({"a"}, rows,
                        [&](std::size_t r, std::size_t) -> std::string_view { return texts[r]; }),
              expected);
}

}  // namespace
