/*
 * Checks the CSV reader by reading the same texts in two ways: whole with read_csv, and through
 * read_csv_fed while a second thread is still writing them. A table of small cases fixes the
 * rules, and a plain state machine supplies the expected rows for random texts. Further tests
 * cover the row filter, the separate header list, the limit on a cell's length, and the row and
 * cell bounds that read_csv_fed is handed before it starts.
 */
#include "statements/csv_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "statements/text_feed.hpp"
#include "support/rows.hpp"

using moricca::statements::CsvError;
using moricca::statements::MAX_CELL_CHARS;
using moricca::statements::read_csv;
using moricca::statements::read_csv_fed;
using moricca::statements::Table;
using moricca::statements::TextFeed;

using moricca::testing::Rows;
using moricca::testing::rows_of;

namespace {

// One reading rule with its input and the rows it must give. A row written {} has no cells, which
// differs from {""}, a row with one empty cell.
struct Case {
    const char* rule;
    std::string text;
    Rows rows;
};

// GoogleTest finds this by argument-dependent lookup and names a parameter by its rule instead of
// dumping the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.rule; }

class CsvRules : public ::testing::TestWithParam<Case> {};

// What read_csv_fed reads while a writer thread copies `text` into its buffer `piece`
// bytes at a time. Bytes not yet published are quotes, commas and line ends, so a
// reader that looks past what is published reads other cells.
struct FedRead {
    Table table;
    std::vector<std::string> header;
    // Row indexes in the order the filter was called with them; when a header is taken, the first
    // index here is 1.
    std::vector<std::size_t> seen;
};
// The piece must be above zero, or the writer's loop would not advance. With abandon set, the
// writer stops at the piece that reaches half of the text and finishes the feed as failed, which
// the caller sees as an exception from the reader.
FedRead read_fed(const std::string& text, std::size_t piece, bool with_header = false,
                 bool abandon = false) {
    std::string buffer(text.size(), '"');
    // The filler repeats every six bytes: a line end at 0, a comma at 3, a line end again at 6,
    // and quotes in between.
    for (std::size_t i = 0; i < buffer.size(); i += 3) buffer[i] = i % 2 ? ',' : '\n';
    char* start = buffer.data();
    TextFeed feed;
    std::thread writer([&] {
        for (std::size_t done = 0; done < text.size();) {
            std::size_t n = std::min(piece, text.size() - done);
            std::memcpy(start + done, text.data() + done, n);
            done += n;
            // The piece just copied stays unpublished. For a text of 20 bytes in pieces of 3, the
            // last published length is 9 and the loop ends at 12.
            if (abandon && done * 2 >= text.size()) break;
            feed.publish(done);
        }
        // Reached for an empty text too, where the loop body does not run, so the reader still
        // learns that the text has ended.
        feed.finish(!abandon);
    });
    FedRead read;
    try {
        // The bounds are counted from the source text, because the writer is still changing the
        // buffer and it holds filler separators.
        read.table = read_csv_fed(
            start, feed, moricca::statements::csv_bounds_of_bytes(text),
            [&](std::size_t index, const auto&) {
                read.seen.push_back(index);
                return true;
            },
            with_header ? &read.header : nullptr);
    } catch (...) {
        // Destroying a thread that is still joinable ends the program, so the writer is joined
        // before the exception leaves this function.
        writer.join();
        throw;
    }
    // The writer copies through a pointer into the buffer, so it must be done before the buffer is
    // moved. The table then takes the buffer over, since this local one ends with the function.
    writer.join();
    read.table.attach_text(std::move(buffer));
    return read;
}

TEST_P(CsvRules, ReadsRows) {
    const Case& c = GetParam();
    EXPECT_EQ(rows_of(read_csv(c.text)), c.rows) << c.rule;
}

// The same rows when the text arrives in pieces while it is read.
TEST_P(CsvRules, ReadsTheSameRowsFromATextStillBeingWritten) {
    const Case& c = GetParam();
    // Pieces of 1 split doubled quotes and multi-byte characters at every byte, while 64 is longer
    // than any text in the table and so publishes it in one go.
    for (std::size_t piece : {1, 2, 5, 64}) {
        EXPECT_EQ(rows_of(read_fed(c.text, piece).table), c.rows) << c.rule << ", piece " << piece;
    }
}

// A quote opens a quoted cell only as the cell's first character. In "ab" "c,d" the first cell
// closes after ab and goes on as ordinary text, so its second pair of quotes is kept and the comma
// splits: the cells are ab "c and d". The text with a NUL is built with an explicit length,
// because a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Reader, CsvRules,
    ::testing::Values(
        Case{"commas and line ends", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        Case{"a final line end starts no row", "a,b\n", {{"a", "b"}}},
        Case{"no text, no rows", "", {}}, Case{"quoted comma", "\"a,b\",c", {{"a,b", "c"}}},
        Case{"quoted line break", "\"line1\nline2\",x\ny", {{"line1\nline2", "x"}, {"y"}}},
        Case{"doubled quote", "\"a\"\"b\",\"\"\"\"", {{"a\"b", "\""}}},
        Case{"empty quoted cell", "\"\",x", {{"", "x"}}},
        Case{"quote inside an unquoted cell", "a\"b,c\"", {{"a\"b", "c\""}}},
        Case{"quote after a blank", " \"a,b\"", {{" \"a", "b\""}}},
        Case{"text after the closing quote", "\"ab\"cd,e", {{"abcd", "e"}}},
        Case{"quotes after the closing quote are ordinary", "\"ab\" \"c,d\"", {{"ab \"c", "d\""}}},
        Case{"open quote ends at the end of the text", "x,\"abc", {{"x", "abc"}}},
        Case{"open quote keeps the last line break", "\"abc\n", {{"abc\n"}}},
        Case{"open quote swallows later rows", "\"a\nb,c\n", {{"a\nb,c\n"}}},
        Case{"lone quote", "\"", {{""}}},
        Case{"doubled quote at the end of the text", "\"abc\"\"", {{"abc\""}}},
        Case{"blanks stay", " a , b ,\u3000", {{" a ", " b ", "\u3000"}}},
        Case{"empty line is a row without cells", "a\n\nb", {{"a"}, {}, {"b"}}},
        Case{"only a line end", "\n", {{}}}, Case{"trailing comma", "a,\n,", {{"a", ""}, {"", ""}}},
        Case{"ragged rows", "a,b,c\nd\ne,f", {{"a", "b", "c"}, {"d"}, {"e", "f"}}},
        Case{"NUL is ordinary", std::string("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}},
        Case{"quoted cell then more rows", "\"a\"\nb\n\"c\"", {{"a"}, {"b"}, {"c"}}},
        Case{"non-ASCII text", "日付,\"金,額\"\n１,２", {{"日付", "金,額"}, {"１", "２"}}}));

// The text has five rows, the third without cells and the fourth with two empty ones. Indexes
// count the rows read and not the rows kept, so the row without cells still uses up index 2.
TEST(CsvFilter, SeesEveryRowWithItsPositionAndKeepsWhatItChooses) {
    std::vector<std::size_t> seen;
    std::vector<std::string> first;
    Table table = read_csv("h1,h2\n\"x\"\"y\",1\n\n,\nz", [&](std::size_t index, auto cells) {
        seen.push_back(index);
        if (index == 0) first.assign(cells.begin(), cells.end());
        if (index == 1) {
            // The filter gets the cell's value with the doubled quote already reduced to one.
            EXPECT_EQ(cells[0], "x\"y");
        }
        // Keeps rows 1 and 3 and drops the header, the row without cells and the last row.
        return index % 2 == 1;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(first, (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(rows_of(table), (Rows{{"x\"y", "1"}, {"", ""}}));
}

TEST(CsvFilter, TheFirstRowCanGoToAHeaderListInstead) {
    struct Case {
        std::string text;
        std::vector<std::string> header;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"h1,\"h,2\"\na\n\nb,c", {"h1", "h,2"}, {{"a"}, {}, {"b", "c"}}},
        {"\"multi\nline\",x\n1", {"multi\nline", "x"}, {{"1"}}},
        {"\n1", {}, {{"1"}}},
        {"only,header", {"only", "header"}, {}},
    };
    for (const Case& c : cases) {
        // Starts with an old entry to show that the header list is replaced and not appended to,
        // even where the first row has no cells and the list must end up empty.
        std::vector<std::string> header = {"old"};
        std::vector<std::size_t> seen;
        Table table = read_csv(
            c.text,
            [&](std::size_t index, const auto&) {
                seen.push_back(index);
                return true;
            },
            &header);
        EXPECT_EQ(header, c.header) << c.text;
        EXPECT_EQ(rows_of(table), c.rows) << c.text;
        EXPECT_EQ(seen.size(), c.rows.size());
        // The header row is not shown to the filter but still counts as row 0, so the rows after
        // it keep their positions in the text.
        EXPECT_TRUE(seen.empty() || seen.front() == 1u);

        for (std::size_t piece : {1, 4}) {
            FedRead fed = read_fed(c.text, piece, true);
            EXPECT_EQ(fed.header, c.header) << c.text;
            EXPECT_EQ(rows_of(fed.table), c.rows) << c.text;
            EXPECT_EQ(fed.seen, seen) << c.text;
        }
    }
}

TEST(CsvFed, AnAbandonedTextIsAnErrorAndAnOverlongCellTooWhateverComesLater) {
    // The writer gives up halfway, after whole rows may already have been published. For a piece
    // of 100 nothing is published at all, and the reader must still throw instead of returning an
    // empty table.
    const std::string text = "a,b\n\"c\nd\",e\nf,g\nh,i\n";
    for (std::size_t piece : {1, 3, 100})
        EXPECT_THROW(read_fed(text, piece, true, true), TextFeed::Abandoned) << piece;
    const std::string over = "a\n" + std::string(MAX_CELL_CHARS + 1, 'x') + "\nb";
    EXPECT_THROW(read_fed(over, 4096), CsvError);
}

TEST(CsvLimit, CellsUpToTheLimitInCharactersAreRead) {
    std::string longest(MAX_CELL_CHARS, 'x');
    EXPECT_EQ(read_csv("a," + longest + "\nb").cell(0, 1), longest);
    // The limit counts characters: this cell is three times as many bytes as the limit and must
    // still be read.
    std::string wide;
    for (std::size_t i = 0; i < MAX_CELL_CHARS; ++i) wide += "あ";
    EXPECT_EQ(read_csv("\"" + wide + "\"").cell(0, 0), wide);
}

TEST(CsvLimit, ALongerCellIsAReaderError) {
    std::string over(MAX_CELL_CHARS + 1, 'x');
    EXPECT_THROW(read_csv("a\n" + over), CsvError);
    EXPECT_THROW(read_csv("\"" + over + "\""), CsvError);
    // The message is compared in full, so a change to the limit or to the wording has to be made
    // here as well.
    try {
        read_csv(std::string(50'000'000, 'x'));
        FAIL() << "no error for a 50 MB cell";
    } catch (const CsvError& e) {
        EXPECT_STREQ(e.what(), "a cell is longer than 131072 characters");
    }
}

}  // namespace

namespace {

// The reader rules written the plain way, one character at a time, as a state machine
// over lines: the reference the fast reader must agree with on any text.
Rows reference_rows(const std::string& text) {
    // The difference between start_record and start_field decides what the end of the text means.
    // After "a\n" the state is start_record and no row is added; after "a," it is start_field and
    // an empty last cell is added.
    enum State { start_record, start_field, in_field, in_quoted, quote_in_quoted };
    Rows rows;
    std::vector<std::string> fields;
    std::string field;
    State state = start_record;
    // Clears the cell only; whoever ends a row must also push the fields and clear them.
    auto save = [&] {
        fields.push_back(field);
        field.clear();
    };
    for (char c : text) {
        switch (state) {
            case start_record:
                // Must be tested before moving on to start_field, where the same line end would
                // save an empty cell and give {""} instead of {}.
                if (c == '\n') {
                    rows.push_back({});
                    break;
                }
                // The character has not been used yet, so it falls through and is read as the
                // first one of a cell.
                state = start_field;
                [[fallthrough]];
            case start_field:
                if (c == '\n') {
                    save();
                    rows.push_back(fields);
                    fields.clear();
                    state = start_record;
                } else if (c == '"') {
                    state = in_quoted;
                } else if (c == ',') {
                    save();
                } else {
                    field += c;
                    state = in_field;
                }
                break;
            case in_field:
                if (c == '\n') {
                    save();
                    rows.push_back(fields);
                    fields.clear();
                    state = start_record;
                } else if (c == ',') {
                    save();
                    state = start_field;
                } else {
                    field += c;
                }
                break;
            case in_quoted:
                if (c == '"')
                    state = quote_in_quoted;
                else
                    field += c;
                break;
            // Whether a quote closes the cell depends on the next character. In "a""b" the second
            // quote leads here, the third adds one quote to the cell and returns to in_quoted.
            case quote_in_quoted:
                if (c == '"') {
                    field += c;
                    state = in_quoted;
                } else if (c == ',') {
                    save();
                    state = start_field;
                } else if (c == '\n') {
                    save();
                    rows.push_back(fields);
                    fields.clear();
                    state = start_record;
                } else {
                    // Text after a closing quote joins the same cell, and going to in_field makes
                    // later quotes ordinary.
                    field += c;
                    state = in_field;
                }
                break;
        }
    }
    // A text without a final line end still owes its last row, and an open quote ends here too: a
    // lone quote gives one empty cell.
    if (state != start_record) {
        save();
        rows.push_back(fields);
    }
    return rows;
}

TEST(CsvRules, AgreeWithThePlainReadingOnRandomTexts) {
    // The comma is listed twice to be drawn twice as often. The seed is fixed, so each run tries
    // the same texts.
    const std::vector<std::string> pieces = {"a",    "bc", ",",    ",",          "\n",    "\"",
                                             "\"\"", " ",  "日本", "0123456789", "\u3000"};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 40); n > 0; --n)
            text += pieces[random() % pieces.size()];
        Rows expected = reference_rows(text);
        ASSERT_EQ(rows_of(read_csv(text)), expected) << "text: " << text;
        // Piece sizes go from 1 to 7 with the round, so the published lengths end at varied places
        // in the texts.
        ASSERT_EQ(rows_of(read_fed(text, 1 + round % 7).table), expected) << "text: " << text;
    }
}

}  // namespace

TEST(CsvBounds, CountEveryLineEndAndCommaWhereverTheyFall) {
    // Lengths around the sixteen- and eight-byte steps of the count and past the point
    // where its lanes are summed (255 steps of sixteen).
    std::mt19937 random(7);
    // Drawn byte by byte, so the three bytes of the kana appear apart; the count works on bytes
    // and needs no valid text.
    const std::string alphabet = "\n\r,a\"\xE3\x81\x82 ";
    for (std::size_t size : {0, 1, 7, 8, 15, 16, 17, 31, 4079, 4080, 4081, 8200, 70000}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'x');
        for (char& c : bytes) c = alphabet[random() % alphabet.size()];
        // A run of one separator, so that lanes fill to their limit.
        if (size > 5000) std::fill(bytes.begin() + 100, bytes.begin() + 5000, '\n');
        // CR and LF are counted separately, so a CR LF pair counts as two line ends. The result is
        // an upper bound and not the exact number of rows.
        const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                                    std::count(bytes.begin(), bytes.end(), '\r'));
        const auto commas = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ','));
        const auto bounds = moricca::statements::csv_bounds_of_bytes(bytes);
        // One is added for a last row without a line end, and for its last cell below. For
        // "a,b\r\n" this gives 3 rows and 4 cells, though the text holds one row of two.
        EXPECT_EQ(bounds.rows, lines + 1);
        EXPECT_EQ(bounds.cells, lines + commas + 1);
    }
}

// One separator, thousands of times over: every byte lane of the sixteen-byte count
// fills to its limit, so a lane summed one step too late wraps to zero.
TEST(CsvBounds, RunsOfOneSeparatorFillEveryLaneWithoutWrapping) {
    struct Case {
        std::string bytes;
        std::size_t line_ends;
        std::size_t commas;
    };
    std::string crlf;
    for (int i = 0; i < 2500; ++i) crlf += "\r\n";
    // A lane of one byte counts to 255, and 4,096 bytes are 256 steps of sixteen, just enough to
    // wrap one. The leading "a" shifts the run by one byte, and the CR LF run alternates the two
    // line ends from lane to lane.
    const Case cases[] = {
        {std::string(5000, ','), 0, 5000},
        {std::string(5000, '\n'), 5000, 0},
        {std::string(5000, '\r'), 5000, 0},
        {std::string(4096, ','), 0, 4096},
        {std::string(4097, '\n'), 4097, 0},
        {"a" + std::string(5000, '\r'), 5000, 0},
        {crlf, 5000, 0},
        {std::string(12000, ',') + "\n", 1, 12000},
    };
    for (const Case& c : cases) {
        // The last byte is shown as a number because line ends would not be readable: 10 for LF,
        // 13 for CR, 44 for a comma.
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes from " +
                     std::to_string(static_cast<unsigned char>(c.bytes.back())));
        const auto bounds = moricca::statements::csv_bounds_of_bytes(c.bytes);
        EXPECT_EQ(bounds.rows, c.line_ends + 1);
        EXPECT_EQ(bounds.cells, c.line_ends + c.commas + 1);
    }
}
