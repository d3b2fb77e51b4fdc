// Finding a statement's heading below lines about the account, and reading a statement
// laid out as the user says.
#include "statements/heading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statements/content_hash.hpp"
#include "statements/statement_reader.hpp"

using namespace moricca::statements;

namespace {

// The heading search goes by these keywords, and a cell matches when it merely holds one: お支払金額
// holds 支払, ご利用先 holds 利用先. The search tests compare what the search makes of a text with a plain
// reading of it, while the layout tests name the rows themselves and go through apply_layout. On
// both paths the rows above the chosen start move to the preamble, and the hash covers only the
// headers and data that remain.
const std::vector<std::string> SHOP = {"摘要",   "適用",   "入出金内容", "店名",
                                       "利用先", "取引先", "内容"};
const std::vector<std::string> PAYMENT = {"支払", "支出", "出金"};
const std::vector<std::string> INCOME = {"入金", "収入", "お預り"};
const HeadingKeywords KEYWORDS{SHOP, PAYMENT, INCOME};

// Throws on text that no encoding reads, so a broken test text ends its test here instead of
// dereferencing an empty result.
Statement read(const std::string& text) {
    auto statement = read_statement(text);
    if (!statement) throw std::runtime_error("unreadable");
    // Dereferencing the optional gives an lvalue, so without the move the whole statement would be
    // copied.
    return std::move(*statement);
}

// The search result goes to take_heading_row unchecked, even when no heading was found; the cases
// with empty headers rely on the statement then staying as it was read.
Statement detected(const std::string& text) {
    Statement statement = read(text);
    take_heading_row(statement, find_heading_row(statement, KEYWORDS));
    return statement;
}

struct HeadingCase {
    const char* name;
    std::string text;
    std::vector<std::string> headers;  // empty: the statement reads exactly as without a search
    // Counts lines of the text, blank ones included, whereas preamble_rows counts only rows the
    // reader kept: the bank case has 3 lines above its heading but 2 rows.
    std::size_t skipped_lines;
    std::size_t preamble_rows;
};

TEST(HeadingSearch, FindsTheHeadingBelowShortLinesAndKeepsFullFirstRows) {
    const std::vector<HeadingCase> cases = {
        {"bank inquiry lines and an empty line above",
         "照会口座,普通預金 1234567\n照会期間,2024/05/01～2024/05/31\n\n"
         "日付,摘要,お支払金額,お預り金額,残高\n2024/05/01,ひかり通信,5280,,294720\n"
         "2024/05/02,東西電力,8910,,285810\n",
         {"日付", "摘要", "お支払金額", "お預り金額", "残高"},
         3,
         2},
        // 今回のお支払日 holds 支払 and a card line under the heading is one cell wide.
        {"card lines with a payment keyword, a card line under the heading",
         "ご利用明細\nお支払日,2024/09/04\n今回のお支払日,2024/09/04\n今回ご請求額,43960\n\n"
         "ご利用年月日,ご利用先,ご利用額,支払区分\n****-****-****-5678　森野　様\n"
         "2024/08/02,さくら交通,4000,１回\n2024/08/03,みどり薬局,1200,１回\n"
         "2024/08/04,ブックス青空,990,１回\n",
         {"ご利用年月日", "ご利用先", "ご利用額", "支払区分"},
         5,
         4},
        {"a shop keyword alone when no line has both",
         "明細\n取引日,内容,金額\n2024/06/01,東西電力,100\n2024/06/02,ひかり通信,200\n",
         {"取引日", "内容", "金額"},
         1,
         1},
        {"heading on line 1 reads as today",
         "日付,摘要,お支払金額\n2024/05/01,ひかり通信,5280\n",
         {},
         0,
         0},
        // A first line as wide as the rows is a row, even when a later line looks like a
        // heading.
        {"full first line is never lost",
         "2024/05/01,ひかり通信,5280\n日付,摘要,お支払金額\n2024/05/02,東西電力,8910\n",
         {},
         0,
         0},
        {"no heading at all",
         "森野　ゆかり　様,****-1234,あおばカード\n2024/07/03,パン工房こむぎ,1240\n",
         {},
         0,
         0},
        // A line with keywords that no row of its width follows is no heading.
        {"keyword line followed by nothing of its width",
         "照会\n摘要,お支払金額,残高,メモ,区分\n1\n2\n3\n",
         {},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Statement as_read = read(c.text);
        const Statement found = detected(c.text);
        // With no heading taken, headers, data and hash must all equal the plain reading, so a
        // search that finds nothing leaves no trace.
        if (c.headers.empty()) {
            EXPECT_EQ(found.headers, as_read.headers);
            EXPECT_EQ(found.data, as_read.data);
            EXPECT_EQ(found.hash, as_read.hash);
            EXPECT_TRUE(found.preamble.empty());
        } else {
            EXPECT_EQ(found.headers, c.headers);
            // No row may get lost. The plain reading holds its first line as headers, hence the 1
            // on the right; the 1 on the left is the heading. In the bank case 2 data rows, 2
            // preamble rows and the heading make 5, as do 4 plain rows and the header.
            EXPECT_EQ(found.data.row_count() + c.preamble_rows + 1, as_read.data.row_count() + 1);
            EXPECT_EQ(found.hash, calculate_file_hash(found.headers, found.data));
            // The hash is that of a file that starts with the heading.
            auto from_heading = c.text.substr(c.text.find(c.headers.front() + ","));
            EXPECT_EQ(found.hash, read(from_heading).hash);
        }
        EXPECT_EQ(found.skipped_lines, c.skipped_lines);
        EXPECT_EQ(found.preamble.size(), c.preamble_rows);
    }
}

TEST(HeadingSearch, LooksOnlyAtTheFirstThirtyLines) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "メモ\n";
    text += "日付,摘要,お支払金額\n2024/05/01,ひかり通信,5280\n";
    const Statement found = detected(text);
    EXPECT_EQ(found.headers, std::vector<std::string>{"メモ"});
    EXPECT_TRUE(found.preamble.empty());

    text.erase(0, std::string("メモ\n").size());
    EXPECT_EQ(detected(text).headers, (std::vector<std::string>{"日付", "摘要", "お支払金額"}));
}

TEST(StatementLayout, ReadsANameLineNoHeadingAndATotalsLine) {
    const std::string text =
        "森野　ゆかり　様,****-****-****-1234,あおばカード\n"
        "2024/07/03,パン工房こむぎ,1240\n2024/07/05,東西電力,8910\n,,10150\n";
    Statement statement = read(text);
    StatementLayout layout;
    // Lines count from 1, so 2 is the first purchase; the name line, which read took for headers,
    // becomes the preamble.
    layout.first_line = 2;
    layout.no_heading = true;
    layout.roles = {"日付", "店名", "支払金額"};
    // Taken off the end of the data: of the three rows below the name line, the totals row goes to
    // the trailer and two remain.
    layout.trailing_lines = 1;
    ASSERT_TRUE(apply_layout(statement, layout));
    EXPECT_EQ(statement.headers, (std::vector<std::string>{"日付", "店名", "支払金額"}));
    EXPECT_EQ(statement.data.row_count(), 2u);
    EXPECT_EQ(statement.data.row(0),
              (std::vector<std::string>{"2024/07/03", "パン工房こむぎ", "1240"}));
    EXPECT_EQ(statement.preamble.size(), 1u);
    EXPECT_EQ(statement.trailer, (std::vector<std::vector<std::string>>{{"", "", "10150"}}));
    EXPECT_EQ(statement.skipped_lines, 1u);
    EXPECT_EQ(statement.hash, calculate_file_hash(statement.headers, statement.data));
}

// The plain reading takes the first purchase for headers. With no heading and first_line left at
// its default, apply_layout must put it back as row 0, giving 2 rows.
TEST(StatementLayout, FirstRowOfAStatementWithoutHeadingBecomesData) {
    Statement statement = read("2024/8/2,まるいち青果,1980\n2024/8/3,東西電力,500\n");
    StatementLayout layout;
    layout.no_heading = true;
    // A role is not always the header it yields: そのまま becomes 列 and the column's position, here
    // 列3, and 入出金区分 is shortened because it holds the payment keyword 出金.
    layout.roles = {"日付", "店名", "そのまま", "入出金区分"};
    ASSERT_TRUE(apply_layout(statement, layout));
    // Headings the keyword files recognise; 入出金区分 must not read as a payment column.
    EXPECT_EQ(statement.headers, (std::vector<std::string>{"日付", "店名", "列3", "区分"}));
    EXPECT_EQ(statement.data.row_count(), 2u);
    EXPECT_EQ(statement.data.row(0)[1], "まるいち青果");
}

TEST(StatementLayout, RefusesAHeadingLineBeyondTheLinesLookedAt) {
    std::string text = "日付,摘要\n";
    for (int i = 0; i < 40; ++i) text += "2024/05/01,x\n";
    Statement statement = read(text);
    StatementLayout layout;
    layout.first_line = 35;
    EXPECT_FALSE(apply_layout(statement, layout));
    EXPECT_EQ(statement.headers, (std::vector<std::string>{"日付", "摘要"}));
}

}  // namespace
