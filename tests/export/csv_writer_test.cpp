#include "export/csv_writer.hpp"

#include <gtest/gtest.h>

#include <vector>

using moricca::exports::append_csv_row;

TEST(CsvWriter, QuotesOnlyWhereNeeded) {
    struct Case {
        std::vector<std::string_view> cells;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"🍴 食費", "2024/01/05", "1200"}, "🍴 食費,2024/01/05,1200\n"},
        {{"a,b", "say \"hi\"", "x\ny", "r\rz"}, "\"a,b\",\"say \"\"hi\"\"\",\"x\ny\",\"r\rz\"\n"},
        {{"", " ", ""}, ", ,\n"},
        {{}, "\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_csv_row(out, c.cells);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CsvWriter, EndsRecordsWithCarriageReturnWhenAsked) {
    using moricca::exports::LineEnd;
    struct Case {
        std::vector<std::string_view> cells;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"科目", "金額"}, "科目,金額\r\n"},
        {{"\"", "a\r\nb", "end\""}, "\"\"\"\",\"a\r\nb\",\"end\"\"\"\r\n"},
        {{}, "\r\n"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        append_csv_row(out, c.cells, LineEnd::crlf);
        EXPECT_EQ(out, "x" + c.expected);
    }
}
