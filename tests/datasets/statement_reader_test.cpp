#include "datasets/statement_reader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "datasets/csv_reader.hpp"
#include "support/encode.hpp"
#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

using moricca::datasets::CsvError;
using moricca::datasets::Encoding;
using moricca::datasets::encoding_name;
using moricca::datasets::read_statement;
using moricca::datasets::read_statement_file;
using moricca::datasets::Table;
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

TEST(StatementReader, Utf16WithBomIsNoEncoding) {
    std::string utf16 = encode("日付,金額\n1,2\n", "UTF-16LE");
    EXPECT_FALSE(read_statement("\xFF\xFE" + utf16));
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

TEST(StatementFile, ReadsFromDisk) {
    TempDir dir;
    auto statement = read_statement_file(dir.write("a.csv", encode(STATEMENT, "CP932")));
    ASSERT_TRUE(statement);
    EXPECT_EQ(encoding_name(statement->encoding), "shift-jis");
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
