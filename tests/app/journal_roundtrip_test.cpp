// Rows of every kind through every journal format, each file read back by a reader
// of its own layout (hledger's by hledger itself), with the shipped journal.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "export/journal.hpp"
#include "export/text_fit.hpp"
#include "statements/csv_reader.hpp"
#include "statements/decode.hpp"
#include "support/scripted_dialogs.hpp"
#include "support/source_tree.hpp"
#include "text/unicode.hpp"

namespace moricca::app {
namespace {

using exports::JournalFormat;
using testing::AppHarness;
using testing::put_dataset;
using testing::slurp;
using testing::TempDir;

// The tax category of an entry's account side, named the same in every format.
enum class Tax { purchase, sales, outside };

// One entry as every layout can tell it.
struct Read {
    // The three journal readers that take the date straight from the file do no conversion, so
    // those files must hold this form themselves; read_hledger swaps dashes for slashes first.
    std::string date;  // YYYY/MM/DD
    std::string debit;
    std::string credit;
    // Positive in the expected entries: a refund such as "(1,800)" is told by swapping debit and
    // credit, not by a minus sign.
    long long amount = 0;
    std::string description;
    std::string tax = {};  // of the account side; empty for hledger

    // Member by member, so a whole vector of entries can be compared with one EXPECT_EQ and a
    // wrong tax fails just like a wrong amount.
    bool operator==(const Read&) const = default;
};

// GoogleTest finds this through the argument's namespace and prints entries with it when a
// comparison fails; without it a mismatch would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Read& r) {
    return out << r.date << " " << r.debit << " / " << r.credit << " " << r.amount << " ["
               << r.description << "] " << r.tax;
}

// 42 full-width characters, which is 84 columns at two each, so the text runs past 64 even before
// the fixture puts "長い摘要 " in front of it.
const std::string LONG_DESCRIPTION =
    "とても長い摘要の行です。弥生会計の摘要は半角六十四文字までなので、ここで切られます。";

// A bank statement with transfers, private use, every amount and date form, an
// unknown account, a long 摘要 and characters outside CP932.
struct JournalRoundTrip : ::testing::Test {
    // Declared before the harness, which is built from its path: members are constructed in this
    // order and destroyed in reverse, so the folder outlives the application using it.
    TempDir dir;
    AppHarness h{dir.path()};

    // Sets up one dataset of eleven rows. Eight of them can be booked and give nine entries, as
    // the row with both a payment and an income makes two; the other three must be listed as left
    // out.
    void SetUp() override {
        const auto examples = testing::source_dir() / "examples";
        dir.write("journal.txt", slurp(examples / "journal.txt"));
        State& state = h.state();
        // The words are looked for inside the 摘要, so "特売" also claims "*特売 ! 店". No word here
        // matches "謎の店", which is what leaves row 7 unclassified.
        state.kamoku_data["消耗品費"] = {"文具のたなか", "特売", "両方の行", "長い摘要"};
        state.kamoku_data["カード引落"] = {"カードご利用代金"};
        state.kamoku_data["事業主貸"] = {"ユニクロ"};
        state.kamoku_data["売上高"] = {"ヤマダ"};
        // A category is not always the account that gets booked: the CAFÉ row is expected under
        // 事業主貸 and the card payment under 未払金, not under 食費 or カード引落.
        state.kamoku_data["食費"] = {"CAFÉ"};
        state.KAMOKU_TYPES.set("消耗品費", "expense");
        state.KAMOKU_TYPES.set("食費", "expense");
        state.KAMOKU_TYPES.set("売上高", "income");
        state.KAMOKU_TYPES.set("カード引落", "excluded");
        state.KAMOKU_TYPES.set("事業主貸", "excluded");
        // These three lists pick the columns by part of their header: "お支払" finds "お支払金額" and
        // "お預り" finds "お預り金額".
        state.shop_keywords = {"摘要"};
        state.payment_keywords = {"お支払"};
        state.income_keywords = {"お預り"};
        // Each row tries another spelling. "24/04/02" and "4/3" must come back with the year 2024,
        // "2024/4/4 12:30" without its time, "１，２００" as 1200, and both "(1,800)" and "△1,600" as
        // refunds in the payment column.
        put_dataset(h.app, "bank", {"日付", "摘要", "お支払金額", "お預り金額"},
                    {
                        {"2024/04/01", "文具のたなか", "1,078", ""},
                        {"24/04/02", "カードご利用代金", "50,000", ""},
                        {"4/3", "ユニクロ", "3,000円", ""},
                        {"2024/4/4 12:30", "(株)ヤマダ", "", "￥55,000"},
                        {"2024/04/05", "CAFÉ ☕ 𠮷野家", "(1,800)", ""},
                        {"2024-04-06", "長い摘要 " + LONG_DESCRIPTION, "△1,600", ""},
                        {"2024/04/07", "謎の店", "1,000", ""},
                        {"2024/04/08", "*特売 ! 店", "１，２００", ""},
                        {"2024/04/09", "両方の行", "300", "100"},
                        {"2024/13/01", "両方の行", "100", ""},
                        {"2024/04/10", "特売", "abc", ""},
                    });
        h.app.render_table();
    }

    // Starts from the application's own setup, so everything but the format and the counter
    // account is what a user would be offered. The counter account must stay 普通預金, because the
    // readers tell the bank side from the account side by that name.
    exports::JournalSettings settings(JournalFormat format) {
        exports::JournalSettings s = h.app.journal_setup()->settings;
        s.format = format;
        s.counter_account = "普通預金";
        return s;
    }

    // The entries every format should hold, with the 摘要 as `cafe` and `long_text`
    // say the format writes them.
    static std::vector<Read> expected(const std::string& cafe, const std::string& long_text,
                                      const std::string& purchase, const std::string& sales,
                                      const std::string& outside) {
        // Money out debits the account and credits the bank; money in, or a negative payment, does
        // the reverse. So 1,078 paid is 消耗品費 / 普通預金, while "△1,600" is 普通預金 / 消耗品費 with 1600. The
        // order is that of the rows, and row 9 gives its payment before its income.
        return {
            {"2024/04/01", "消耗品費", "普通預金", 1078, "文具のたなか", purchase},
            {"2024/04/02", "未払金", "普通預金", 50000, "カードご利用代金", outside},
            {"2024/04/03", "事業主貸", "普通預金", 3000, "ユニクロ", outside},
            {"2024/04/04", "普通預金", "売上高", 55000, "(株)ヤマダ", sales},
            {"2024/04/05", "普通預金", "事業主貸", 1800, cafe, outside},
            {"2024/04/06", "普通預金", "消耗品費", 1600, long_text, purchase},
            {"2024/04/08", "消耗品費", "普通預金", 1200, "*特売 ! 店", purchase},
            {"2024/04/09", "消耗品費", "普通預金", 300, "両方の行", purchase},
            {"2024/04/09", "普通預金", "消耗品費", 100, "両方の行", purchase},
        };
    }
};

// Brings a file to UTF-8 with plain line ends and parses it. A caller whose layout has a header
// line passes `header` to receive it; read_yayoi passes null, and its first line already counts as
// an entry.
statements::Table csv_of(const std::string& bytes, bool cp932, std::vector<std::string>* header) {
    std::string text = cp932 ? *statements::decode(bytes, statements::Encoding::cp932) : bytes;
    text = text::replace_all(text, "\r\n", "\n");
    return statements::read_csv(std::move(text), {}, header);
}

// Gives the first column of that name. A missing one is recorded as a failure and answered with
// column 0, so reading goes on and the test still ends as failed; a fatal ASSERT is not possible
// in a function that returns a value.
std::size_t column_of(const std::vector<std::string>& header, std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// This layout has no header line, so cells are taken by fixed position: date 3, debit account 4
// with its tax 7 and amount 8, credit account 10 with its tax 13 and amount 14, 摘要 16.
std::vector<Read> read_yayoi(const std::string& bytes) {
    const statements::Table table = csv_of(bytes, true, nullptr);
    std::vector<Read> entries;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        EXPECT_EQ(table.cell_count(row), 25u);
        // Both sides of an entry carry the amount. Read keeps only the debit one, so their
        // agreement has to be checked here.
        EXPECT_EQ(table.cell(row, 8), table.cell(row, 14));
        // The account side's tax: the side that is not 普通預金.
        const bool debit_is_account = table.cell(row, 4) != "普通預金";
        // std::stoll stops at the first character that is not a digit: an amount written as
        // "1,078" would be read as 1 and fail the comparison, so the files must hold plain digits.
        entries.push_back({std::string(table.cell(row, 3)), std::string(table.cell(row, 4)),
                           std::string(table.cell(row, 10)),
                           std::stoll(std::string(table.cell(row, 8))),
                           std::string(table.cell(row, 16)),
                           std::string(table.cell(row, debit_is_account ? 7 : 13))});
    }
    return entries;
}

// UTF-8 with a header line. Columns are found by name, so their order is not tested, only their
// number and the names used here.
std::vector<Read> read_mf(const std::string& bytes) {
    std::vector<std::string> header;
    const statements::Table table = csv_of(bytes, false, &header);
    EXPECT_EQ(header.size(), 27u);
    const std::size_t date = column_of(header, "取引日"), debit = column_of(header, "借方勘定科目"),
                      credit = column_of(header, "貸方勘定科目"),
                      amount = column_of(header, "借方金額(円)"),
                      description = column_of(header, "摘要"),
                      debit_tax = column_of(header, "借方税区分"),
                      credit_tax = column_of(header, "貸方税区分");
    std::vector<Read> entries;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        // For 普通預金 / 売上高 the debit is the bank, so the tax comes from the credit side; for 消耗品費 /
        // 普通預金 it comes from the debit side.
        const bool debit_is_account = table.cell(row, debit) != "普通預金";
        entries.push_back(
            {std::string(table.cell(row, date)), std::string(table.cell(row, debit)),
             std::string(table.cell(row, credit)), std::stoll(std::string(table.cell(row, amount))),
             std::string(table.cell(row, description)),
             std::string(table.cell(row, debit_is_account ? debit_tax : credit_tax))});
    }
    return entries;
}

// Here a line names one account and one wallet instead of two sides, so debit and credit are
// rebuilt from the direction of the money.
std::vector<Read> read_freee(const std::string& bytes) {
    std::vector<std::string> header;
    const statements::Table table = csv_of(bytes, true, &header);
    EXPECT_EQ(header.size(), 21u);
    const std::size_t kind = column_of(header, "収支区分"), date = column_of(header, "発生日"),
                      account = column_of(header, "勘定科目"), tax = column_of(header, "税区分"),
                      amount = column_of(header, "金額"), note = column_of(header, "備考"),
                      wallet = column_of(header, "決済口座");
    std::vector<Read> entries;
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        // 支出 puts the account on the debit side; any other kind puts the wallet there. The refund
        // of 1,800 must therefore not be marked 支出 if it is to come back as 普通預金 / 事業主貸.
        const bool payment = table.cell(row, kind) == "支出";
        const std::string a(table.cell(row, account)), w(table.cell(row, wallet));
        entries.push_back({std::string(table.cell(row, date)), payment ? a : w, payment ? w : a,
                           std::stoll(std::string(table.cell(row, amount))),
                           std::string(table.cell(row, note)), std::string(table.cell(row, tax))});
    }
    return entries;
}

// The shell returns a nonzero status when the command is not found, so one call covers both a
// missing and a broken program.
bool hledger_installed() { return std::system("hledger --version >/dev/null 2>&1") == 0; }

// The transactions of `hledger print -O csv`, each with its two postings.
std::vector<Read> read_hledger(const std::filesystem::path& file,
                               const std::filesystem::path& out) {
    // Error output goes into the same file as the CSV, so that a failed run can show hledger's own
    // message below. The quotes keep a path with spaces in one piece.
    const std::string command =
        "hledger -f '" + file.string() + "' print -O csv > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(out);
    std::vector<std::string> header;
    const statements::Table table = csv_of(slurp(out), false, &header);
    const std::size_t index = column_of(header, "txnidx"), date = column_of(header, "date"),
                      description = column_of(header, "description"),
                      account = column_of(header, "account"), amount = column_of(header, "amount");
    std::vector<Read> entries;
    // Postings come in pairs, debit first, so two lines make one entry. Testing row + 1 keeps a
    // lone last line from being read past the end.
    for (std::size_t row = 0; row + 1 < table.row_count(); row += 2) {
        // If a transaction had another number of postings, the pairs would slip; the shared
        // transaction number shows that they have not.
        EXPECT_EQ(table.cell(row, index), table.cell(row + 1, index));
        std::string day(table.cell(row, date));
        // hledger prints 2024-04-01 where the expected entries have 2024/04/01.
        std::replace(day.begin(), day.end(), '-', '/');
        entries.push_back({day, std::string(table.cell(row, account)),
                           std::string(table.cell(row + 1, account)),
                           std::stoll(std::string(table.cell(row, amount))),
                           std::string(table.cell(row, description))});
    }
    return entries;
}

TEST_F(JournalRoundTrip, EveryFormatHoldsEveryRowItBooksAndListsTheRest) {
    // CP932 has none of É, ☕ and 𠮷: the first and last are written as their nearest relatives E
    // and 吉, the cup as the mark 〓.
    const std::string cafe_cp932 = "CAFE 〓 吉野家";
    const std::string cafe = "CAFÉ ☕ 𠮷野家";
    const std::string long_text = "長い摘要 " + LONG_DESCRIPTION;
    // Shortened with the exporter's own function, so the expected text ends at the same character
    // as the file. Only the yayoi case uses it; the other formats must keep the 摘要 whole.
    std::string long_yayoi = long_text;
    exports::cut_to_width(long_yayoi, 64);

    // Rows are counted from 1 without the header: 7 matches no keyword, 10 has month 13 and 11 has
    // no number as its amount.
    const std::vector<std::string> left_out = {"7行目: 未分類",
                                               "10行目: 日付を読めません「2024/13/01」",
                                               "11行目: 金額を読めません「abc」"};
    for (const auto& info : exports::journal_formats()) {
        SCOPED_TRACE(std::string(info.key));
        auto journal = h.app.journal_export(settings(info.format));
        ASSERT_TRUE(journal) << journal.outcome.message->text;
        EXPECT_EQ(journal->left_out, left_out);
        // Lower than the three lines listed above, so being listed and being counted as missing
        // are not the same thing.
        EXPECT_EQ(journal->rows_missing, 2u);
        // Fatal, because files.front() on an empty list would be undefined.
        ASSERT_EQ(journal->files.size(), 1u);
        const std::string& bytes = journal->files.front();
        switch (info.format) {
            case JournalFormat::yayoi:
                EXPECT_EQ(read_yayoi(bytes), expected(cafe_cp932, long_yayoi, "課対仕入込10%",
                                                      "課税売上込10%", "対象外"));
                break;
            case JournalFormat::mf:
                EXPECT_EQ(read_mf(bytes),
                          expected(cafe, long_text, "課税仕入 10%", "課税売上 10%", "対象外"));
                break;
            case JournalFormat::freee:
                // CP932 like yayoi, hence the replaced characters, but with the full 摘要.
                EXPECT_EQ(read_freee(bytes),
                          expected(cafe_cp932, long_text, "課対仕入10%", "課税売上10%", "対象外"));
                break;
            case JournalFormat::hledger: {
                // GTEST_SKIP returns from the whole test body, not just from this case.
                if (!hledger_installed()) GTEST_SKIP() << "hledger is not on PATH";
                const auto file = dir / "bank.journal";
                // The unnamed stream is closed at the end of this statement, so hledger finds the
                // complete file. Binary mode keeps the exported bytes as they are.
                std::ofstream(file, std::ios::binary) << bytes;
                EXPECT_EQ(read_hledger(file, dir / "print.csv"),
                          expected(cafe, long_text, "", "", ""));
                // This check fails on any account without an account directive, so the journal has
                // to declare the accounts it uses.
                const std::string check =
                    "hledger -f '" + file.string() + "' check accounts >/dev/null 2>&1";
                EXPECT_EQ(std::system(check.c_str()), 0);
                break;
            }
        }
    }
}

}  // namespace
}  // namespace moricca::app
