// The file of remembered statement layouts.
#include "statements/statement_layouts.hpp"

#include <gtest/gtest.h>

using namespace moricca::statements;

namespace {

// Builds a layout with every key of the text form set, so a key lost in writing or reading shows
// up as an inequality. The tests use it for both forms, the file with one block per company and
// the single line, while the reader test feeds hand-written blocks to the file parser.
StatementLayout name_line_card() {
    StatementLayout layout;
    layout.no_heading = true;
    layout.first_line = 2;
    layout.roles = {"日付", "店名", "そのまま", "支払金額"};
    layout.trailing_lines = 1;
    layout.encoding = Encoding::cp932;
    layout.separator = '\t';
    return layout;
}

TEST(StatementLayouts, WriteAndReadBackEveryKey) {
    StatementLayout bank;
    bank.first_line = 4;
    // The second layout sets only first_line, so its other fields must come back as defaults.
    LayoutBook book = {{"aoba", name_line_card()}, {"みなと銀行_5月", bank}};
    const std::string text = statement_layouts_text(book);
    EXPECT_NE(text.find("[aoba]\n見出し=なし\n先頭の行=2\n列=日付,店名,そのまま,支払金額\n"
                        "末尾の行=1\nエンコーディング=cp932\n区切り=タブ\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(parse_statement_layouts(text), book);
}

TEST(StatementLayouts, ReaderSkipsWhatItDoesNotKnowAndLaterBlocksReplace) {
    const LayoutBook book = parse_statement_layouts(
        "見出し=3\n"  // before any company
        "[aoba]\n見出し=2\n色=赤\n列=日付,店名,ふしぎ\n"
        "# comment\n[bank]\n見出し=5\n[aoba]\n見出し=7\n");
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].first, "aoba");
    // The later [aoba] block replaces the earlier one whole instead of merging: first_line goes
    // from 2 to 7 and the roles are gone, yet the entry keeps its place before bank.
    EXPECT_EQ(book[0].second.first_line, 7u);
    EXPECT_TRUE(book[0].second.roles.empty());
    EXPECT_EQ(find_layout(book, "bank")->first_line, 5u);
    EXPECT_EQ(find_layout(book, "none"), nullptr);
}

TEST(StatementLayouts, OneLineFormAsThePromptUsesIt) {
    EXPECT_EQ(parse_layout_line(layout_line(name_line_card())), name_line_card());
    EXPECT_EQ(layout_line(name_line_card()),
              "見出し=なし; 先頭の行=2; 列=日付,店名,そのまま,支払金額; 末尾の行=1; "
              "エンコーディング=cp932; 区切り=タブ");
    // Unlike the file reader, which passes over an unknown key, the one-line form refuses the
    // whole line. Heading lines count from 1, so 0 is refused too.
    for (const char* bad : {"", "見出し=0", "列=日付,ふしぎ", "区切り=セミコロン", "見出し",
                            "エンコーディング=latin1", "色=赤"})
        EXPECT_FALSE(parse_layout_line(bad)) << bad;
}

}  // namespace
