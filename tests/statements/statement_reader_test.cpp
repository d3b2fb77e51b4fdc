#include "statements/statement_reader.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORICCA_ASAN_ALLOCATOR 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MORICCA_ASAN_ALLOCATOR)
#define MORICCA_ASAN_ALLOCATOR 1
#include <sanitizer/allocator_interface.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "statements/content_hash.hpp"
#include "statements/csv_reader.hpp"
#include "support/encode.hpp"
#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

using moricca::statements::CsvError;
using moricca::statements::Encoding;
using moricca::statements::encoding_name;
using moricca::statements::OverlongCellWatch;
using moricca::statements::read_statement;
using moricca::statements::read_statement_file;
using moricca::statements::Table;
using moricca::testing::encode;
using moricca::testing::TempDir;

using moricca::testing::Rows;
using moricca::testing::rows_of;

namespace {

const std::string STATEMENT =
    "利用日,ご利用店名,ご利用金額\n2024/01/05,スーパーあおば 北口店,1234\n";

struct Detection {
    const char* what;
    std::string bytes;
    const char* encoding;
};

void PrintTo(const Detection& d, std::ostream* os) { *os << d.what; }

class EncodingDetection : public ::testing::TestWithParam<Detection> {};

TEST_P(EncodingDetection, FirstEncodingThatDecodesWins) {
    const Detection& d = GetParam();
    auto statement = read_statement(d.bytes);
    ASSERT_TRUE(statement) << d.what;
    EXPECT_EQ(encoding_name(statement->encoding), d.encoding) << d.what;
    EXPECT_EQ(statement->headers, (std::vector<std::string>{"利用日", "ご利用店名", "ご利用金額"}))
        << d.what;
    ASSERT_EQ(statement->data.row_count(), 1u) << d.what;
    EXPECT_EQ(statement->data.cell(0, 1).substr(0, 12), "スーパー") << d.what;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, EncodingDetection,
    ::testing::Values(
        Detection{"UTF-8", STATEMENT, "utf-8-sig"},
        Detection{"UTF-8 with BOM", "\xEF\xBB\xBF" + STATEMENT, "utf-8-sig"},
        Detection{"Shift_JIS", encode(STATEMENT, "SHIFT_JIS"), "shift-jis"},
        Detection{"Shift_JIS with a CP932 character",
                  encode("利用日,ご利用店名,ご利用金額\n2024/01/05,スーパー①,1\n", "CP932"),
                  "cp932"},
        Detection{"Shift_JIS with byte 80, which only CP932 defines",
                  encode(STATEMENT.substr(0, STATEMENT.size() - 1), "SHIFT_JIS") + "\x80\n",
                  "cp932"},
        Detection{"EUC-JP", encode(STATEMENT, "EUC-JP"), "euc-jp"}));

TEST(EncodingDetection, SevenBitIso2022JpIsReadAsUtf8Sig) {
    auto statement = read_statement(encode("日付\n1\n", "ISO-2022-JP"));
    ASSERT_TRUE(statement);
    EXPECT_EQ(encoding_name(statement->encoding), "utf-8-sig");
    EXPECT_NE(statement->headers.at(0), "日付");
}

TEST(EncodingDetection, AnEightBitByteInIso2022JpTextIsNoEncoding) {
    // 85 is a C1 byte in EUC-JP and an unfinished pair in Shift_JIS and CP932.
    EXPECT_FALSE(read_statement(encode(STATEMENT, "ISO-2022-JP") + "\x85"));
}

TEST(EncodingDetection, AsciiIsAlwaysUtf8Sig) {
    auto statement = read_statement("date,amount\r\n2024-01-05,100\r\n");
    ASSERT_TRUE(statement);
    EXPECT_EQ(encoding_name(statement->encoding), "utf-8-sig");
}

TEST(StatementReader, ShiftJisCrLfAndUtf8BomLfGiveTheSameHash) {
    std::string crlf = "日付,摘要,お支払金額\r\n2024/02/01,\"東西電力\r\n1月分\",5,000\r\n\r\n";
    std::string lf = "日付,摘要,お支払金額\n2024/02/01,\"東西電力\n1月分\",5,000\n";
    auto a = read_statement(encode(crlf, "SHIFT_JIS"));
    auto b = read_statement("\xEF\xBB\xBF" + lf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(encoding_name(a->encoding), "shift-jis");
    EXPECT_EQ(a->data.cell(0, 1), "東西電力\n1月分");
    EXPECT_EQ(a->hash, b->hash);
    EXPECT_EQ(a->hash.size(), 32u);
}

TEST(StatementReader, BlankRowsAreDroppedAndTheFirstRowIsTheHeader) {
    auto statement = read_statement(
        "h1,h2\n"
        " , \n"
        "\n"
        "\u3000,\t\n"
        ",\n"
        "0\n"
        " x ,\n");
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->headers, (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(rows_of(statement->data), (Rows{{"0"}, {" x ", ""}}));
}

TEST(StatementReader, AnEmptyFirstLineGivesNoHeaders) {
    auto statement = read_statement("\nh1,h2\n1,2\n");
    ASSERT_TRUE(statement);
    EXPECT_TRUE(statement->headers.empty());
    EXPECT_EQ(rows_of(statement->data), (Rows{{"h1", "h2"}, {"1", "2"}}));
}

TEST(StatementReader, OnlyALineBreakGivesNoColumnsAndNoRows) {
    for (const char* bytes : {"\n", "\r\n", "\r"}) {
        auto statement = read_statement(bytes);
        ASSERT_TRUE(statement);
        EXPECT_EQ(encoding_name(statement->encoding), "utf-8-sig");
        EXPECT_TRUE(statement->headers.empty());
        EXPECT_EQ(statement->data.row_count(), 0u);
        EXPECT_EQ(statement->hash, "f6057f9439431a451810f275fe67f9e7");
    }
}

TEST(StatementReader, HeaderOnlyKeepsTheBlankHeaderCells) {
    auto statement = read_statement(" ,\u3000\n");
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->headers, (std::vector<std::string>{" ", "\u3000"}));
}

TEST(StatementReader, NothingToReadIsNoEncoding) { EXPECT_FALSE(read_statement("")); }

// Read as UTF-8 with a signature a lone BOM leaves no text, so the plain UTF-8
// reading, which keeps it as U+FEFF, is the first to yield a row.
TEST(StatementReader, ALoneBomIsReadAsPlainUtf8) {
    auto statement = read_statement("\xEF\xBB\xBF");
    ASSERT_TRUE(statement);
    EXPECT_EQ(encoding_name(statement->encoding), "utf-8");
    EXPECT_EQ(statement->headers, (std::vector<std::string>{"\uFEFF"}));
}

// What a spreadsheet saves as Unicode text: UTF-16 with a byte-order mark, tabs.
TEST(StatementReader, Utf16WithABomIsReadAfterEveryOtherEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;  // nullptr: not readable
        char separator;
    };
    const std::string tabs = "日付\t内容\t出金金額(円)\r\n2024/06/01\t東西電力\t1,200\r\n";
    const std::string commas = "日付,内容,出金金額(円)\n2024/06/01,東西電力,\"1,200\"\n";
    const std::vector<Case> cases = {
        {"little-endian, tabs", "\xFF\xFE" + encode(tabs, "UTF-16LE"), "utf-16-le", '\t'},
        {"big-endian, tabs", "\xFE\xFF" + encode(tabs, "UTF-16BE"), "utf-16-be", '\t'},
        {"little-endian, commas", "\xFF\xFE" + encode(commas, "UTF-16LE"), "utf-16-le", ','},
        {"without a byte-order mark", encode(tabs, "UTF-16LE"), nullptr, ','},
        {"a lone unpaired surrogate", "\xFF\xFE" + encode("a\n", "UTF-16LE") + "\x00\xD8", nullptr,
         ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto statement = read_statement(c.bytes);
        if (!c.encoding) {
            // Some bytes without a mark may still read in an earlier encoding; they
            // never read as UTF-16.
            if (statement) {
                EXPECT_EQ(statement->headers.size(), 1u);
            }
            continue;
        }
        ASSERT_TRUE(statement);
        EXPECT_EQ(encoding_name(statement->encoding), c.encoding);
        EXPECT_EQ(statement->separator, c.separator);
        EXPECT_EQ(statement->headers, (std::vector<std::string>{"日付", "内容", "出金金額(円)"}));
        EXPECT_EQ(rows_of(statement->data), (Rows{{"2024/06/01", "東西電力", "1,200"}}));
    }
}

TEST(StatementReader, ChosenEncodingAndSeparatorAreTheOnlyOnesTried) {
    const std::string text = "日付\t店名\n2024/06/01\t東西電力\n";
    auto as_found = read_statement(encode(text, "SHIFT_JIS"));
    ASSERT_TRUE(as_found);
    EXPECT_EQ(as_found->headers.size(), 1u);

    moricca::statements::ReadChoices choices;
    choices.separator = '\t';
    auto chosen = read_statement(encode(text, "SHIFT_JIS"), choices);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->headers, (std::vector<std::string>{"日付", "店名"}));
    EXPECT_EQ(chosen->encoding, Encoding::shift_jis);

    choices.encoding = Encoding::euc_jp;
    EXPECT_FALSE(read_statement(encode(text, "SHIFT_JIS"), choices));
}

TEST(StatementReader, NulBytesAreOrdinaryCharacters) {
    auto statement = read_statement(std::string("a\0,b\n1,\0\n", 9));
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->headers, (std::vector<std::string>{std::string("a\0", 2), "b"}));
    EXPECT_EQ(rows_of(statement->data), (Rows{{"1", std::string(1, '\0')}}));
}

TEST(StatementReader, AnUnterminatedQuoteEndsAtTheEndOfTheFile) {
    auto statement = read_statement("a,b\n1,\"open\n2,3\n");
    ASSERT_TRUE(statement);
    EXPECT_EQ(rows_of(statement->data), (Rows{{"1", "open\n2,3\n"}}));
}

TEST(StatementReader, AnOverlongCellIsAReaderError) {
    std::string bytes = "a\n" + std::string(50'000'000, 'x');
    EXPECT_THROW(read_statement(std::move(bytes)), CsvError);
}

TEST(StatementReader, BinaryJunkNeverCrashes) {
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<std::size_t>(random() % 400), '\0');
        for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
        try {
            auto statement = read_statement(bytes);
            if (statement) {
                EXPECT_EQ(statement->hash.size(), 32u);
            }
        } catch (const CsvError&) {
        }
    }
}

TEST(OverlongCellWatch, FindsRunsWithoutSeparatorsLongerThanTheLimit) {
    const std::size_t limit = OverlongCellWatch::MAX_RUN_BYTES;
    const std::string x(limit, 'x');
    struct Case {
        std::string what;
        std::string bytes;
        bool overlong;
    };
    std::vector<Case> cases = {
        {"run at the limit", x, false},
        {"run past the limit", x + "x", true},
        {"NUL bytes", std::string(limit + 1, '\0'), true},
        {"after other rows", "a,b\r\n\"c\"\n" + x + "y", true},
        {"two runs at the limit", x + "\n" + x, false},
        {"bytes of any value", std::string(limit / 2, '\xff') + std::string(limit / 2 + 1, '\x82'),
         true},
    };
    for (char separator : {'\n', '\r', ',', '"', '\x1b', '\x0e', '\x0f'})
        cases.push_back({"broken by byte " + std::to_string(int(separator)),
                         x.substr(0, limit / 2) + separator + x.substr(0, limit / 2 + 2), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverlongCellWatch().overlong(c.bytes), c.overlong);
        // Fed as a file read delivers it, in pieces of any size.
        for (std::size_t piece : {std::size_t{1}, std::size_t{4099}, limit / 2 + 1, limit}) {
            SCOPED_TRACE(piece);
            OverlongCellWatch watch;
            bool seen = false;
            for (std::size_t at = 0; at < c.bytes.size() && !seen; at += piece)
                seen = watch.overlong(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(seen, c.overlong);
        }
    }
}

// Whatever encoding reads a statement, a run the watch finds makes the reader refuse it.
TEST(OverlongCellWatch, AgreesWithTheReader) {
    const std::size_t limit = OverlongCellWatch::MAX_RUN_BYTES;
    std::vector<std::string> runs = {std::string(limit + 1, 'x')};
    std::string kana;
    while (kana.size() <= limit) kana += "\x82\xa0";  // あ in Shift_JIS
    runs.push_back(kana);
    std::string euc;
    while (euc.size() <= limit) euc += "\x8f\xa2\xb7";  // JIS X 0212 in EUC-JP
    runs.push_back(euc);
    for (const std::string& run : runs) {
        for (const std::string& bytes :
             {"h\n" + run, "\"" + run, "h,\"a\"" + run + "\n1", "\xef\xbb\xbf" + run}) {
            ASSERT_TRUE(OverlongCellWatch().overlong(bytes));
            try {
                auto statement = read_statement(bytes);
                EXPECT_FALSE(statement) << "read as " << encoding_name(statement->encoding);
            } catch (const CsvError&) {
            }
        }
    }
}

// The memory this process holds now, in KiB (its peak may lie far above).
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A 2 GB file without a line break (here a sparse one, all NUL bytes) is refused
// after its first megabytes instead of being read whole.
TEST(StatementFile, AnOverlongCellStopsTheRead) {
    TempDir dir;
    // Two gibibytes of zeros, read as bytes; and the same after a Shift_JIS character,
    // read as a statement, which goes the way of a long file that is not UTF-8.
    auto zeros = dir / "sparse.csv";
    { std::ofstream(zeros) << ""; }
    std::filesystem::resize_file(zeros, std::size_t{2} << 30);
    auto shift_jis = dir / "sparse-sjis.csv";
    { std::ofstream(shift_jis) << "\x82\xa0"; }
    std::filesystem::resize_file(shift_jis, std::size_t{2} << 30);
    const std::function<void()> reads[] = {
        [&] { (void)moricca::statements::read_statement_bytes(zeros); },
        [&] { (void)read_statement_file(shift_jis); },
    };
    for (const auto& read : reads) {
        // Read in a child, whose peak memory is its own.
        long before = resident_kib();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                read();
            } catch (const CsvError&) {
                _exit(0);
            }
            _exit(1);
        }
        int status = 0;
        struct rusage usage {};
        ASSERT_EQ(wait4(child, &status, 0, &usage), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_LT(usage.ru_maxrss, before + 256 * 1024) << "KiB";
    }
}

// The bytes the allocator holds for this process now, mapped blocks included. Under
// AddressSanitizer its own allocator serves every block and the C library's counts
// stay still, so it is asked instead.
long allocated_bytes() {
#ifdef MORICCA_ASAN_ALLOCATOR
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// What the statement read from `bytes` keeps while it lives, in KiB; -1 when it is
// not read.
long held_kib(const std::string& bytes) {
    const long before = allocated_bytes();
    auto statement = read_statement(bytes);
    if (!statement) return -1;
    return (allocated_bytes() - before) / 1024;
}

// A line of commas is one cell per byte: what its statement keeps is the text and the
// cell index (five bytes a cell), or for a header the cells' strings, and nothing
// more. Counted as the allocator's live bytes while the statement is held, which no
// other process and no load on the machine can move; the peak of reading such lines
// is measured by bench/hostile_inputs_bench.
TEST(StatementReader, CommaDenseLinesCostTheIndexAndNoMore) {
    const long cells = static_cast<long>(moricca::statements::MAX_ROW_CELLS);
    const std::string commas(static_cast<std::size_t>(cells - 1), ',');
    const long mib = 1024;
    long row = held_kib("h\n1" + commas + "\n");
    EXPECT_GE(row, cells * 5 / 1024);
    EXPECT_LT(row, cells * 8 / 1024 + 32 * mib);
    long header = held_kib(commas + "\nx\n");
    EXPECT_GE(header, cells * 32 / 1024);
    EXPECT_LT(header, cells * 34 / 1024 + 32 * mib);
}

// One cell more than a line may hold, or a hundred times more, is refused as such,
// in a heading and in a row alike.
TEST(StatementReader, LinesOfMoreCellsThanTheLimitAreRefused) {
    const std::size_t limit = moricca::statements::MAX_ROW_CELLS;
    for (std::size_t commas : {limit, 100 * limit}) {
        const std::string line(commas, ',');
        for (const std::string& bytes : {"h\n1" + line + "\n", line + "\nx\n"}) {
            SCOPED_TRACE(std::to_string(commas) +
                         (bytes[0] == 'h' ? " in a row" : " in a heading"));
            try {
                auto statement = read_statement(bytes);
                ADD_FAILURE() << "read: " << (statement ? "yes" : "no");
            } catch (const CsvError& e) {
                EXPECT_EQ(e.kind(), CsvError::Limit::row_cells);
                EXPECT_EQ(e.limit(), limit);
            }
        }
    }
}

TEST(StatementFile, ReadsFromDisk) {
    TempDir dir;
    auto statement = read_statement_file(dir.write("a.csv", encode(STATEMENT, "CP932")));
    ASSERT_TRUE(statement);
    EXPECT_EQ(encoding_name(statement->encoding), "shift-jis");
}

// Reading a file gives decoded input back as it goes; a try that fails after that
// (Shift_JIS, at a character only CP932 has, megabytes in) must start the next try
// from the whole file again.
TEST(StatementFile, ATryThatFailsLateStillLeavesTheWholeFileToTheNext) {
    std::string text = "日付,店,金額\n";
    for (int i = 0; i < 90000; ++i)
        text += "2024/01/" + std::to_string(10 + i % 20) + ",ｾﾌﾞﾝｲﾚﾌﾞﾝ 新宿店" + std::to_string(i) +
                ",1200\n";
    std::string bytes = encode(text, "CP932") + encode("2024/02/01,①商店,5\n", "CP932");
    ASSERT_GT(bytes.size(), std::size_t{3} << 20);

    TempDir dir;
    auto from_file = read_statement_file(dir.write("late.csv", bytes));
    auto in_memory = read_statement(bytes);
    ASSERT_TRUE(from_file);
    ASSERT_TRUE(in_memory);
    EXPECT_EQ(encoding_name(from_file->encoding), "cp932");
    EXPECT_EQ(from_file->hash, in_memory->hash);
    EXPECT_EQ(from_file->data, in_memory->data);
    ASSERT_EQ(from_file->data.row_count(), 90001u);
    EXPECT_EQ(from_file->data.cell(90000, 1), "①商店");
}

// A statement's reading done step by step: decoding, the CSV reader, the hash.
moricca::statements::Statement read_step_by_step(const std::string& bytes, Encoding encoding) {
    moricca::statements::Statement statement;
    statement.encoding = encoding;
    std::optional<std::string> text = moricca::statements::decode(bytes, encoding);
    if (!text) throw std::runtime_error("not decoded");
    statement.data = moricca::statements::read_csv(
        *text,
        [](std::size_t, const auto& cells) {
            return std::any_of(cells.begin(), cells.end(), [](std::string_view cell) {
                return !moricca::text::is_blank(cell);
            });
        },
        &statement.headers);
    statement.hash = moricca::statements::calculate_file_hash(statement.headers, statement.data);
    return statement;
}

// A CP932 statement of more than 4 MiB with what makes reading it hard: quoted cells
// holding line breaks, commas and quotes, CR LF, lone CRs, blank rows, half-width kana.
std::string long_statement(std::string_view last_row = "", const char* encoding = "CP932") {
    std::string text = "利用日,ご利用店名,ご利用金額,備考\r\n";
    for (int i = 0; text.size() < (std::size_t{7} << 20); ++i) {
        text += "2024/01/" + std::to_string(10 + i % 20) + ",ｾﾌﾞﾝｲﾚﾌﾞﾝ 新宿店" + std::to_string(i) +
                "," + std::to_string(i * 7 % 10000);
        switch (i % 5) {
            case 0:
                text += ",\"複数行の\r\n備考, \"\"引用\"\"\"\r\n";
                break;
            case 1:
                text += ",\r";
                break;
            case 2:
                text += ",\n \u3000, ,\r\n";  // a blank row follows
                break;
            case 3:
                text += ",\"済\"み\n";
                break;
            default:
                text += "\r\n";
                break;
        }
    }
    return encode(text + std::string(last_row), encoding);
}

void expect_same_statement(const moricca::statements::Statement& read,
                           const moricca::statements::Statement& expected) {
    EXPECT_EQ(encoding_name(read.encoding), encoding_name(expected.encoding));
    EXPECT_EQ(read.headers, expected.headers);
    EXPECT_EQ(read.data, expected.data);
    EXPECT_EQ(read.hash, expected.hash);
}

// Long double-byte statements are decoded and read on two threads at once.
TEST(StatementReader, ALongStatementReadsAsItsStepsDo) {
    const std::string bytes = long_statement();
    ASSERT_GE(bytes.size(), std::size_t{4} << 20);
    auto read = read_statement(bytes);
    ASSERT_TRUE(read);
    expect_same_statement(*read, read_step_by_step(bytes, Encoding::shift_jis));
    EXPECT_EQ(read->data.cell(0, 3), "複数行の\n備考, \"引用\"");

    // Shift_JIS fails on the last row; CP932 reads it all, from a file too.
    const std::string late = long_statement("2024/02/01,①商店,5\r\n");
    const auto expected = read_step_by_step(late, Encoding::cp932);
    read = read_statement(late);
    ASSERT_TRUE(read);
    expect_same_statement(*read, expected);
    EXPECT_EQ(read->data.cell(read->data.row_count() - 1, 1), "①商店");
    TempDir dir;
    read = read_statement_file(dir.write("late.csv", late));
    ASSERT_TRUE(read);
    expect_same_statement(*read, expected);

    // Shift_JIS fails on the first row, before any of the file is given back.
    const std::string early = encode("①,x\r\n", "CP932") + bytes;
    read = read_statement_file(dir.write("early.csv", early));
    ASSERT_TRUE(read);
    expect_same_statement(*read, read_step_by_step(early, Encoding::cp932));
}

// A long file that is not UTF-8 is decoded straight from the file; whatever it holds,
// it reads as the same bytes read from memory do.
TEST(StatementFile, ALongFileReadsAsItsBytesDo) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string ascii_start = [] {
        std::string rows = "date,shop,amount\r\n";
        while (rows.size() < (std::size_t{2} << 20)) rows += "2024/01/05,SHOP A,100\r\n";
        return rows;
    }();
    const Case cases[] = {
        {"no double-byte encoding reads it", long_statement("", "EUC-JP")},
        {"a first mebibyte that reads as UTF-8", ascii_start + long_statement()},
        {"not UTF-8 only at the end of the first mebibyte",
         ascii_start.substr(0, (std::size_t{1} << 20) - 2) + long_statement()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto from_memory = read_statement(c.bytes);
        auto from_file = read_statement_file(dir.write("long.csv", c.bytes));
        ASSERT_EQ(from_file.has_value(), from_memory.has_value());
        if (from_file) expect_same_statement(*from_file, *from_memory);
    }
    // A line too long for any encoding stops the reading at once.
    const std::string overlong =
        long_statement() + std::string(OverlongCellWatch::MAX_RUN_BYTES + 1, 'x');
    EXPECT_THROW(read_statement_file(dir.write("overlong.csv", overlong)), CsvError);
}

TEST(StatementReader, AnOverlongCellInALongStatementCountsOnlyWhenItsBytesDecode) {
    const std::string bytes = "a\r\n" + std::string(moricca::statements::MAX_CELL_CHARS + 1, 'x') +
                              "\r\n" + long_statement();
    EXPECT_THROW(read_statement(bytes), CsvError);
    // A sequence no encoding defines, at the very end.
    EXPECT_FALSE(read_statement(bytes + "\x81\x20"));
}

TEST(StatementFile, MissingFilesAndFoldersAreFileErrors) {
    TempDir dir;
    EXPECT_THROW(read_statement_file(dir / "missing.csv"), moricca::text::FileError);
    EXPECT_THROW(read_statement_file(dir.path()), moricca::text::FileError);
    auto file = dir.write("a.csv", "x\n");
    EXPECT_THROW(read_statement_file(file / "b.csv"), moricca::text::FileError);
}

TEST(StatementFile, PipesAndDevicesAreRefusedWithoutBlocking) {
    TempDir dir;
    auto fifo = dir / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(read_statement_file(fifo), moricca::text::FileError);
    EXPECT_THROW(read_statement_file("/dev/zero"), moricca::text::FileError);
}

}  // namespace
