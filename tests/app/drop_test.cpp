/*
 * Checks how the text of a file drop becomes a list of paths. A table of payloads goes through
 * split_drop_payload, which has to cut at ASCII blanks, keep a braced item whole and preserve the
 * order of the items. The tests after it run csv_paths_from_drop, which keeps the items ending in
 * .csv in any letter case, and call is_csv_path directly for the edge cases of that ending.
 */
#include "app/drop.hpp"

#include <gtest/gtest.h>

namespace moricca::app {
namespace {

using Items = std::vector<std::string>;

struct SplitCase {
    // Becomes part of the test's name through the generator passed below, so it has to be unique
    // in the table and made of ASCII letters, digits or underscores.
    const char* name;
    std::string payload;
    Items items;
};

class DropPayloadSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DropPayloadSplit, GivesItemsInOrder) {
    EXPECT_EQ(split_drop_payload(GetParam().payload), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, DropPayloadSplit,
    ::testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", " \t\n ", {}},
        SplitCase{"OnePath", "/tmp/a.csv", {"/tmp/a.csv"}},
        SplitCase{"RunsOfBlanks", "  /a.csv \t\r\n /b.csv  ", {"/a.csv", "/b.csv"}},
        SplitCase{"BracedPathKeepsBlanks",
                  "/x/a.csv {/my docs/b.CSV} /x/notes.txt",
                  {"/x/a.csv", "/my docs/b.CSV", "/x/notes.txt"}},
        SplitCase{"BracedAtStartAndEnd", "{/a b.csv} {/c d.csv}", {"/a b.csv", "/c d.csv"}},
        SplitCase{"NestedBracesStayInside", "{/a {b} c.csv}", {"/a {b} c.csv"}},
        SplitCase{"UnclosedBraceRunsToEnd", "/a.csv {/b c.csv", {"/a.csv", "/b c.csv"}},
        SplitCase{"BraceInsideBareItemIsText", "/a{b}.csv", {"/a{b}.csv"}},
        SplitCase{
            "IdeographicSpaceIsNotASeparator", "/明細\u3000一月.csv", {"/明細\u3000一月.csv"}},
        SplitCase{"EmptyBraces", "{} /a.csv", {"", "/a.csv"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DropCsvFilter, KeepsCsvInAnyCaseInPayloadOrder) {
    EXPECT_EQ(csv_paths_from_drop("/x/a.csv {/my docs/b.CSV} /x/notes.txt /x/c.Csv"),
              (Items{"/x/a.csv", "/my docs/b.CSV", "/x/c.Csv"}));
}

TEST(DropCsvFilter, StripsBracesLeftAtTheEnds) {
    // A nested pair survives the split; its braces at the ends are removed afterwards.
    EXPECT_EQ(csv_paths_from_drop("{{/a b.csv}} /c.csv}"), (Items{"/a b.csv", "/c.csv"}));
}

TEST(DropCsvFilter, DropsEverythingThatIsNotCsv) {
    EXPECT_EQ(csv_paths_from_drop("/a.txt /b.csv.bak /c.csvx {/d e.tsv} /csv"), Items{});
    EXPECT_EQ(csv_paths_from_drop(""), Items{});
}

TEST(DropCsvFilter, NameIsLowerCasedByUnicodeRules) {
    EXPECT_TRUE(is_csv_path("/データ/明細.CSV"));
    EXPECT_TRUE(is_csv_path(".csv"));
    EXPECT_FALSE(is_csv_path("/a.csv "));
    // Full-width letters are not ASCII ones.
    EXPECT_FALSE(is_csv_path("/a.\uff43\uff53\uff56"));
}

}  // namespace
}  // namespace moricca::app
