// The journal export: what the dialog starts from and previews, what is refused before
// a file is asked for, the file, the remembered counter account, and moricca-cli.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "export/cp932.hpp"
#include "export/journal.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"
#include "support/source_tree.hpp"

namespace moricca::app {
namespace {

using exports::JournalFormat;
using exports::JournalSettings;
using testing::AppHarness;
using testing::put_dataset;
using testing::slurp;
using testing::TempDir;

// Puts the account rules straight into the application state and shows one statement whose five
// rows each take a different path through the export. The CliJournal tests further down go through
// rule files instead.
struct JournalExport : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    void SetUp() override {
        State& state = h.state();
        state.kamoku_data["食費"] = {"スーパーあおば"};
        state.kamoku_data["売上高"] = {"ミナミ"};
        state.kamoku_data["カード引落"] = {"カード引落"};
        state.KAMOKU_TYPES.set("食費", "expense");
        state.KAMOKU_TYPES.set("売上高", "income");
        state.KAMOKU_TYPES.set("カード引落", "excluded");
        state.shop_keywords = {"ご利用店名", "摘要"};
        state.payment_keywords = {"支払"};
        state.income_keywords = {"お預り"};
        // Row 1 is an expense and row 2 an income with a Japanese era date. Row 3 falls under an
        // excluded account, row 4 matches no keyword, and row 5 has a date without a year. Many
        // expected counts below follow from this mix, so a new row here changes them.
        put_dataset(h.app, "abc_2024-04",
                    {"番号", "ご利用店名", "ご利用日", "お支払金額", "お預り金額", "備考"},
                    {
                        {"1", "スーパーあおば 北口店", "2024/04/01", "1,200", "", "食材"},
                        {"2", "振込 カ)ミナミ", "R6.4.5", "", "50,000", ""},
                        {"3", "カード引落 ABC", "2024/04/06", "30,000", "", ""},
                        {"4", "謎の店", "2024/04/07", "800", "", ""},
                        {"5", "スーパーあおば", "4月8日", "500", "", ""},
                    });
        h.app.render_table();
    }

    // Starts from the settings the application proposes for the current dataset, so the detected
    // columns are kept and only format and counter account change. The setup is dereferenced
    // unchecked: call this while a dataset with an amount column is current.
    JournalSettings chosen(JournalFormat format, std::string counter = "未払金") {
        JournalSettings settings = h.app.journal_setup()->settings;
        settings.format = format;
        settings.counter_account = std::move(counter);
        return settings;
    }
};

TEST_F(JournalExport, DialogStartsFromTheDateAndShopColumnsAndPreviews) {
    // Cancelling still records the setup the dialog was given, which is what this part inspects.
    h.dialogs.journal_answers.push_back(std::nullopt);
    h.commands.export_journal_data();
    ASSERT_EQ(h.dialogs.journal_setups.size(), 1u);
    const JournalSetup& setup = h.dialogs.journal_setups[0];
    // Column indexes count from 0: 2 is ご利用日 and 1 is ご利用店名.
    EXPECT_EQ(setup.settings.date_column, 2u);
    EXPECT_EQ(setup.settings.description_column, 1u);
    EXPECT_EQ(setup.company, "abc");
    EXPECT_EQ(setup.settings.counter_account, "");
    EXPECT_TRUE(h.dialogs.file_requests.empty());  // cancelled

    // Each preview row is date, debit account, credit account, amount, description. A payment puts
    // the counter account on the credit side, a receipt on the debit side. R6.4.5 is year 6 of
    // Reiwa, 2018 + 6 = 2024, hence 2024/04/05.
    const JournalPreview preview = h.app.journal_preview(chosen(JournalFormat::yayoi));
    // 4月8日 takes its year from the rows around it.
    const std::vector<std::vector<std::string>> rows = {
        {"2024/04/01", "食費", "未払金", "1,200", "スーパーあおば 北口店"},
        {"2024/04/05", "未払金", "売上高", "50,000", "振込 カ)ミナミ"},
        {"2024/04/08", "食費", "未払金", "500", "スーパーあおば"},
    };
    EXPECT_EQ(preview.rows, rows);
    // Five rows less the excluded row 3 and the unclassified row 4.
    EXPECT_EQ(preview.entry_count, 3u);
    const std::vector<std::string> left_out = {
        "3行目: 集計外の科目「カード引落」 (journal.txt の [振替] か [事業主] に書くと仕訳に"
        "なります)",
        "4行目: 未分類"};
    EXPECT_EQ(preview.left_out, left_out);
    EXPECT_TRUE(preview.problems.empty());
    EXPECT_EQ(preview.unmapped_accounts, (std::vector<std::string>{"食費", "売上高"}));
    // A missing counter account is reported as a problem inside the preview, so the dialog can
    // show it while the user is still typing.
    EXPECT_EQ(h.app.journal_preview(chosen(JournalFormat::yayoi, "")).problems,
              std::vector<std::string>{"相手科目を入力してください"});
}

// A date heading no keyword names (an internet bank's 勘定日) is found by its cells;
// account numbers and serial numbers before it are not dates.
TEST_F(JournalExport, DateColumnWithoutADateHeadingIsFoundByItsCells) {
    // The blank 勘定日 cell in the second row must not rule the column out, and neither 0001234 nor
    // 00001 may pass for a date.
    put_dataset(h.app, "ib_2024-06", {"照会口座", "番号", "勘定日", "お支払金額", "摘要"},
                {
                    {"本店 普通預金 0001234", "00001", "2024/06/03", "9,900", "スーパーあおば"},
                    {"本店 普通預金 0001234", "00002", "", "", ""},
                    {"本店 普通預金 0001234", "00003", "2024/06/10", "3,300", "謎の店"},
                });
    ASSERT_TRUE(h.app.journal_setup());
    EXPECT_EQ(h.app.journal_setup()->settings.date_column, 2u);
    put_dataset(h.app, "nodates", {"摘要", "お支払金額"}, {{"スーパーあおば", "100"}});
    ASSERT_TRUE(h.app.journal_setup());
    // With no date in any cell the first column is proposed, so the setup is still offered and the
    // user can choose.
    EXPECT_EQ(h.app.journal_setup()->settings.date_column, 0u);
}

TEST_F(JournalExport, WritesTheFileAndRemembersTheCounterAccountPerCompany) {
    std::vector<std::map<std::string, std::string>> saved;
    // Collects each set of counters handed over for saving, so the test can check both the content
    // and that one export saves once.
    h.app.keep_journal_counters_with([&saved](const auto& counters) { saved.push_back(counters); });
    JournalSettings settings = chosen(JournalFormat::mf);
    // Gives row 4 an account to go to, so it becomes an entry and row 3 is the one row left out.
    settings.unclassified_account = "仮払金";
    // Column 5 is 備考. Its text is joined to the description after a space, which is why 食材 ends
    // the first entry's description.
    settings.memo_column = 5;
    h.dialogs.journal_answers.push_back(settings);
    // The export goes through three dialogs in turn: the settings, the question about rows left
    // out, then the file to save. Each has its own queue of answers.
    h.dialogs.yes_no_answers.push_back(true);  // the row left out is listed first
    h.dialogs.save_answers.push_back(dir / "out.csv");
    h.commands.export_journal_data();

    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_NE(h.dialogs.questions[0].details.find("3行目: 集計外の科目「カード引落」"),
              std::string::npos);
    ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
    // The proposed name is built from the dataset name, 仕訳 and the format.
    EXPECT_EQ(h.dialogs.file_requests[0].file_name, "abc_2024-04_仕訳_mf.csv");
    const std::string bytes = slurp(dir / "out.csv");
    EXPECT_NE(
        bytes.find("1,2024/04/01,食費,,,,,,1200,,未払金,,,,,,1200,,スーパーあおば 北口店 食材,"),
        std::string::npos)
        << bytes;
    // Entry numbers count entries, not statement rows: 謎の店 is row 4 but entry 3, because row 3 has
    // no entry.
    EXPECT_NE(bytes.find("3,2024/04/07,仮払金,"), std::string::npos) << bytes;
    EXPECT_EQ(h.app.status().text,
              "out.csv に仕訳データをエクスポートしました (1行は仕訳にしていません)");
    EXPECT_TRUE(h.dialogs.messages.empty());
    ASSERT_EQ(saved.size(), 1u);
    // The key is the company part of the dataset name, so abc_2024-04 is saved as abc.
    EXPECT_EQ(saved[0], (std::map<std::string, std::string>{{"abc", "未払金"}}));

    // Another month of the same card starts with the account.
    put_dataset(h.app, "ABC2024Q2", {"ご利用日", "お支払金額"}, {{"2024/07/01", "100"}});
    h.app.render_table();
    // ABC2024Q2 leads to the account saved for abc: the period is cut off the name and upper and
    // lower case are not told apart.
    EXPECT_EQ(h.app.journal_setup()->settings.counter_account, "未払金");
    // Another company must not inherit the remembered account.
    put_dataset(h.app, "xyz", {"ご利用日", "お支払金額"}, {{"2024/07/01", "100"}});
    EXPECT_EQ(h.app.journal_setup()->settings.counter_account, "");
}

TEST_F(JournalExport, OtherStatementsChosenInTheDialogGoIntoTheSameFile) {
    // Keyed by company again, so it is found for the dataset bank_2024-04.
    h.state().journal_counters["bank"] = "普通預金";
    put_dataset(h.app, "bank_2024-04", {"日付", "摘要", "お支払金額", "お預り金額"},
                {{"2024/04/03", "スーパーあおば", "700", ""}});
    // Has no amount column, so it must be missing from the statements offered below.
    put_dataset(h.app, "memo", {"日付", "内容"}, {{"2024/04/01", "x"}});
    // put_dataset leaves the newest dataset current. This goes back to the card statement, and has
    // to come before chosen(), which reads the current dataset's setup.
    ASSERT_TRUE(h.app.show_dataset("abc_2024-04").ok);
    JournalChoice choice(chosen(JournalFormat::mf));
    choice.settings.unclassified_account = "仮払金";
    // The shown dataset is not listed here; it is always part of the export through settings.
    choice.others = {{"bank_2024-04", "普通預金"}};
    h.dialogs.journal_answers.push_back(choice);
    h.dialogs.yes_no_answers.push_back(true);  // the row left out
    h.dialogs.save_answers.push_back(dir / "joint.csv");
    h.commands.export_journal_data();

    // Offered: the other statements that have amounts, with their counter accounts.
    ASSERT_EQ(h.dialogs.journal_setups.size(), 1u);
    EXPECT_EQ(h.dialogs.journal_setups[0].companions,
              (std::vector<JournalCompanion>{{"bank_2024-04", "普通預金"}}));
    // The preview is that of the joint file: rows left out name their dataset.
    ASSERT_EQ(h.dialogs.journal_previews.size(), 1u);
    const JournalPreview& preview = h.dialogs.journal_previews[0];
    // Four entries from the card statement, since its unclassified row goes to 仮払金 and just row 3
    // drops out, plus one from the bank.
    EXPECT_EQ(preview.entry_count, 5u);
    ASSERT_EQ(preview.left_out.size(), 1u);
    // rfind with position 0 looks at the start alone, so the dataset name has to come first in the
    // line.
    EXPECT_EQ(preview.left_out[0].rfind("abc_2024-04 3行目: 集計外の科目", 0), 0u);

    const std::string bytes = slurp(dir / "joint.csv");
    const auto card = bytes.find("2024/04/01,食費,,,,,,1200,,未払金");
    const auto bank = bytes.find("2024/04/03,食費,,,,,,700,,普通預金");
    // Both must be found before they are compared: npos is the largest value, so a missing bank
    // entry would otherwise pass the test for order.
    ASSERT_NE(card, std::string::npos) << bytes;
    ASSERT_NE(bank, std::string::npos) << bytes;
    EXPECT_LT(card, bank);
    EXPECT_TRUE(h.dialogs.messages.empty());
}

TEST_F(JournalExport, AnOtherStatementThatCannotBeExportedIsNamed) {
    put_dataset(h.app, "memo", {"日付", "内容"}, {{"2024/04/01", "x"}});
    ASSERT_TRUE(h.app.show_dataset("abc_2024-04").ok);
    // memo exists but has no amounts, gone is not a dataset at all. Both must fail with an error
    // that names the dataset.
    for (const std::string& name : {std::string("memo"), std::string("gone")}) {
        JournalChoice choice(chosen(JournalFormat::mf));
        choice.others = {{name, "普通預金"}};
        Result<std::vector<JournalPart>> parts = h.app.journal_parts(choice);
        ASSERT_FALSE(parts);
        ASSERT_TRUE(parts.outcome.message);
        EXPECT_NE(parts.outcome.message->text.find("データセット「" + name + "」"),
                  std::string::npos)
            << parts.outcome.message->text;
        // The preview shows the same message the export would give, as its one problem, so the
        // user hears of it before leaving the dialog.
        EXPECT_EQ(h.app.journal_preview(choice).problems,
                  std::vector<std::string>{parts.outcome.message->text});
    }
}

TEST_F(JournalExport, WhatTheFormatCannotHoldIsSaidBeforeAFileIsAsked) {
    // The extra keyword classifies both rows as 食費. Otherwise they would be left out as
    // unclassified and never reach the check of the format.
    h.state().kamoku_data["食費"] = {"スーパーあおば", "🍣"};
    put_dataset(h.app, "abc", {"ご利用日", "ご利用店名", "お支払金額"},
                {{"2024/04/01", "寿司🍣", "1,200"}, {"2024/04/02", "寿司🍣", "12.5"}});
    h.app.render_table();
    h.dialogs.journal_answers.push_back(chosen(JournalFormat::yayoi));
    h.commands.export_journal_data();
    EXPECT_TRUE(h.dialogs.file_requests.empty());
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].title, "エラー");
    // The full text is compared, so the fraction in row 2 has to be the one complaint; the emoji
    // in the descriptions does not appear in it. 12.5 is shown with two decimals.
    EXPECT_EQ(h.dialogs.messages[0].text,
              "仕訳データを書き出せません。次の内容は「弥生会計 (弥生インポート形式)」の形式に"
              "収まりません。\n"
              "・金額「12.50」に1円未満の端数があります (この形式は円単位のみ) (2行目)");
}

TEST_F(JournalExport, NoAmountColumnIsTheTotalsWarning) {
    put_dataset(h.app, "memo", {"日付", "内容"}, {{"2024/04/01", "x"}});
    h.commands.export_journal_data();
    // The warning comes in place of the settings dialog, not after it.
    EXPECT_TRUE(h.dialogs.journal_setups.empty());
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].title, "警告");
}

TEST_F(JournalExport, SeveralDatasetsGoIntoOneFileEachWithItsCounterAccount) {
    // The [振替] line turns the normally excluded カード引落 into a transfer against 未払金. The harness
    // already exists when this is written, so the file has to be read later than that.
    dir.write("journal.txt", "[振替]\nカード引落 = 未払金\n");
    // The later row stands first on purpose, so the expected order below needs sorting and cannot
    // come from reading order.
    put_dataset(h.app, "bank", {"日付", "摘要", "お支払金額", "お預り金額"},
                {{"2024/04/27", "カード引落 ABC", "1,200", ""},
                 {"2024/04/02", "振込 カ)ミナミ", "", "50,000"}});
    put_dataset(h.app, "card", {"ご利用日", "ご利用店名", "お支払金額"},
                {{"2024/04/01", "スーパーあおば", "1,200"}});
    h.app.render_table();
    std::vector<JournalPart> parts;
    for (auto [name, counter] : {std::pair{"bank", "普通預金"}, std::pair{"card", "未払金"}}) {
        // Each dataset gets its own detected columns, since the date and amount columns differ
        // between the two.
        JournalSettings settings = h.app.journal_setup_of(name)->settings;
        settings.format = JournalFormat::mf;
        settings.counter_account = counter;
        parts.push_back({name, settings});
    }
    auto journal = h.app.journal_export(parts);
    ASSERT_TRUE(journal) << journal.outcome.message->text;
    EXPECT_TRUE(journal->left_out.empty());
    const std::string& bytes = journal->files.front();
    // In date order: the card's purchase, the bank's receipt, the card's settlement.
    const auto first = bytes.find("1,2024/04/01,食費,,,,,,1200,,未払金,");
    const auto second = bytes.find("2,2024/04/02,普通預金,,,,,,50000,,売上高,");
    // The two statements meet here: the purchase credited 未払金 with 1200 and the settlement debits
    // it with the same 1200, so the card debt clears.
    const auto third = bytes.find("3,2024/04/27,未払金,,,,,,1200,,普通預金,");
    EXPECT_NE(first, std::string::npos) << bytes;
    EXPECT_NE(second, std::string::npos) << bytes;
    EXPECT_NE(third, std::string::npos) << bytes;
    // The leading numbers 1, 2 and 3 already fix the order of the entries; this checks their place
    // in the file too.
    EXPECT_LT(second, third);
}

TEST_F(JournalExport, OverAThousandYayoiEntriesAreSplitWhenTheUserAgrees) {
    std::vector<std::vector<std::string>> rows;
    // One row more than the 1000 entries a single yayoi file takes here.
    for (int i = 0; i < 1001; ++i)
        rows.push_back({"2024/04/01", "スーパーあおば", std::to_string(i + 1), ""});
    put_dataset(h.app, "abc_big", {"ご利用日", "ご利用店名", "お支払金額", "お預り金額"}, rows);
    h.app.render_table();
    h.dialogs.journal_answers.push_back(chosen(JournalFormat::yayoi));
    h.dialogs.yes_no_answers.push_back(true);  // split
    h.dialogs.save_answers.push_back(dir / "big.csv");
    h.commands.export_journal_data();
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_NE(h.dialogs.questions[0].text.find("1001件"), std::string::npos);
    const std::string first = slurp(dir / "big_1.csv");
    const std::string second = slurp(dir / "big_2.csv");
    // The format has one line per entry and no heading, so counting line ends counts entries: 1000
    // in the first file and 1 in the second.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1000);
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
    // The numbers go before the extension of the chosen name, and no file is left under the name
    // itself.
    EXPECT_FALSE(std::filesystem::exists(dir / "big.csv"));
}

// --- moricca-cli export journal ---

struct CliJournal : ::testing::Test {
    TempDir dir;
    std::filesystem::path csv;

    // The rules come from files here, as for a real run of the command line tool: kamoku.txt gives
    // the keywords of each account, kamokuset.txt sorts the accounts into expense and income. 谎の店
    // matches no keyword.
    void SetUp() override {
        dir.write("kamoku.txt", "[食費=スーパーあおば]\n[売上高=ミナミ]\n");
        dir.write("kamokuset.txt", "[支出]\n食費=🍴\n[収入]\n売上高=💰\n");
        csv = dir.write("card.csv",
                        "利用日,ご利用店名,お支払金額,お預り金額\n"
                        "2024/04/01,スーパーあおば 北口店,\"1,200\",\n"
                        "2024/04/05,振込 カ)ミナミ,,\"50,000\"\n"
                        "2024/04/06,謎の店,800,\n");
    }

    // Adds --dir to each call so the tool reads this test's rules and not those of some other
    // folder. The arguments are taken by value because they are extended.
    testing::CliResult cli(std::vector<std::string> args) {
        args.push_back("--dir");
        args.push_back(dir.path().string());
        return testing::run_cli(args);
    }
};

TEST_F(CliJournal, WritesTheWindowsBytes) {
    auto result = cli({"export", "journal", csv.string(), "--format", "freee", "--counter",
                       "ABCカード", "--unclassified", "仮払金"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string expected =
        "収支区分,管理番号,発生日,決済期日,取引先コード,取引先,勘定科目,税区分,金額,"
        "税計算区分,税額,備考,品目,部門,メモタグ（複数指定可、カンマ区切り）,セグメント1,"
        "セグメント2,セグメント3,決済日,決済口座,決済金額\r\n"
        "支出,,2024/04/01,,,,食費,,1200,,,スーパーあおば 北口店,,,,,,,2024/04/01,ABCカード,"
        "1200\r\n"
        "収入,,2024/04/05,,,,売上高,,50000,,,振込 カ)ミナミ,,,,,,,2024/04/05,ABCカード,"
        "50000\r\n"
        "支出,,2024/04/06,,,,仮払金,,800,,,謎の店,,,,,,,2024/04/06,ABCカード,800\r\n";
    // Compares raw bytes, so both the CP932 encoding and the CRLF line ends are covered. The
    // amounts lose their thousands separators: "1,200" becomes 1200.
    EXPECT_EQ(result.out, *exports::to_cp932(expected));

    auto to_file = cli({"export", "journal", csv.string(), "--format", "freee", "--counter",
                        "ABCカード", "--unclassified", "仮払金", "-o", (dir / "j.csv").string()});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    // Writing with -o must give exactly the bytes that go to standard output without it.
    EXPECT_EQ(slurp(dir / "j.csv"), result.out);
}

TEST_F(CliJournal, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        // A fragment expected in the error output, enough to show that the right option was
        // complained about.
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--counter", "未払金"}, "give --format"},
        {{"--format", "csv", "--counter", "未払金"}, "not csv"},
        {{"--format", "mf"}, "--counter"},
        {{"--format", "mf", "--counter", "未払金", "--unclassified", ""}, "--unclassified"},
        {{"--format", "mf", "--counter", "未払金", "--year", "24"}, "--year"},
        {{"--format", "mf", "--counter", "未払金", "--with", "card"}, "--with"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export", "journal", csv.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = cli(args);
        // Exit code 2 is kept for wrong usage. Statements that cannot be exported give 1, as the
        // next test shows.
        EXPECT_EQ(result.exit_code, 2) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

TEST_F(CliJournal, RowsLeftOutAreListedAndStopTheExportUnlessAllowed) {
    // Replaces the rule files from SetUp to add an excluded account, which カードご利用代金 falls under
    // through the keyword カード.
    dir.write("kamokuset.txt", "[支出]\n食費=🍴\n[収入]\n売上高=💰\n[集計外]\nカード引落=・\n");
    dir.write("kamoku.txt", "[食費=スーパーあおば]\n[売上高=ミナミ]\n[カード引落=カード]\n");
    const auto statement = dir.write("more.csv",
                                     "利用日,ご利用店名,お支払金額,お預り金額\n"
                                     "4/1,スーパーあおば,▲500,\n"
                                     "2024/04/02,カードご利用代金,\"50,000\",\n"
                                     "2024/04/03,スーパーあおば,abc,\n"
                                     "2024/04/06,謎の店,800,\n");
    const std::vector<std::string> base = {"export", "journal",   statement.string(), "--format",
                                           "mf",     "--counter", "普通預金"};
    auto refused = cli(base);
    // Three rows are listed as left out but the refusal counts two. With --allow-skipped the
    // closing note counts three. Row numbers leave out the heading, so 2行目 is the second data row.
    EXPECT_EQ(refused.exit_code, 1);
    // A refusal must not leave part of a journal on standard output.
    EXPECT_TRUE(refused.out.empty());
    for (const char* line : {"仕訳にしない行: 2行目: 集計外の科目「カード引落」",
                             "仕訳にしない行: 3行目: 金額を読めません「abc」",
                             "仕訳にしない行: 4行目: 未分類", "2行が仕訳になりません"})
        EXPECT_NE(refused.err.find(line), std::string::npos) << line << "\n" << refused.err;

    // With the option the remaining row is exported. Its negative payment swaps the sides: 普通預金 is
    // debited and 食費 credited with a positive 500.
    std::vector<std::string> allowed_args = base;
    allowed_args.push_back("--allow-skipped");
    auto allowed = cli(allowed_args);
    EXPECT_EQ(allowed.exit_code, 0) << allowed.err;
    // 4/1 takes its year from the next row; ▲500 is a refund.
    EXPECT_NE(allowed.out.find("1,2024/04/01,普通預金,,,,,,500,,食費,"), std::string::npos)
        << allowed.out;
    EXPECT_NE(allowed.err.find("仕訳にしない行: 4行目: 未分類"), std::string::npos);
    EXPECT_NE(allowed.err.find("(3行は仕訳にしていません)"), std::string::npos) << allowed.err;

    // The single row has no neighbour to take a year from, so 4/1 cannot be completed until --year
    // supplies 2023.
    const auto yearless =
        dir.write("yearless.csv", "利用日,ご利用店名,お支払金額\n4/1,スーパーあおば,500\n");
    auto no_year =
        cli({"export", "journal", yearless.string(), "--format", "mf", "--counter", "普通預金"});
    EXPECT_EQ(no_year.exit_code, 1);
    EXPECT_NE(no_year.err.find("日付に年がありません「4/1」"), std::string::npos) << no_year.err;
    auto with_year = cli({"export", "journal", yearless.string(), "--format", "mf", "--counter",
                          "普通預金", "--year", "2023"});
    EXPECT_EQ(with_year.exit_code, 0) << with_year.err;
    EXPECT_NE(with_year.out.find("1,2023/04/01,食費,"), std::string::npos) << with_year.out;

    // An unfamiliar counter account earns a warning on the error output but does not stop the
    // export, so the exit code stays 0.
    auto unknown_counter = cli({"export", "journal", yearless.string(), "--format", "mf",
                                "--counter", "ふつう預金", "--year", "2023"});
    EXPECT_EQ(unknown_counter.exit_code, 0);
    EXPECT_NE(unknown_counter.err.find("相手科目「ふつう預金」は残高科目として知られていません"),
              std::string::npos)
        << unknown_counter.err;
}

// --- checked by hledger itself ---

bool hledger_installed() { return std::system("hledger --version >/dev/null 2>&1") == 0; }

// "account","balance" lines of `hledger balance -O csv`: account to amount in yen.
std::map<std::string, long long> hledger_balances(const std::string& csv) {
    std::map<std::string, long long> balances;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        // Finds the quote that closes the account name. For "食費","1200 JPY" that is position 7, as
        // the name takes 6 bytes in UTF-8: the account is the 6 bytes from 1, the amount starts at
        // 10.
        auto comma = line.find("\",\"");
        // Lines of another shape are passed over, such as messages that the redirection put into
        // the same file.
        if (comma == std::string::npos || !line.starts_with('"')) continue;
        std::string account = line.substr(1, comma - 1);
        std::string amount = line.substr(comma + 3);
        if (account == "account" || account == "total") continue;
        // stoll stops at the first character that is not a digit, so the currency after the space
        // does no harm.
        balances[account] = std::stoll(amount);  // "-49257 JPY"
    }
    return balances;
}

// Exports each example statement twice, as an hledger journal and as totals, and lets hledger add
// up the first. The balances it reports must equal those worked out from the second.
TEST(HledgerCheck, ExampleStatementsBalanceAsTheTotalsExportSays) {
    if (!hledger_installed()) GTEST_SKIP() << "hledger is not on PATH";
    TempDir dir;
    const std::filesystem::path examples = testing::source_dir() / "examples";
    // The shipped rules without journal.txt: every account keeps its own name, so
    // hledger's balances can be compared with the totals line by line.
    const auto rules = dir / "rules";
    std::filesystem::create_directory(rules);
    for (const char* name : {"kamoku.txt", "kamokuset.txt", "shop_keywords.txt", "totalling.txt"})
        std::filesystem::copy_file(examples / name, rules / name);
    for (const std::string statement : {"card_statement_cp932.csv", "bank_statement_utf8bom.csv"}) {
        const std::string input = (examples / statement).string();
        const auto journal = dir / (statement + ".journal");
        auto exported =
            testing::run_cli({"export", "journal", input, "--format", "hledger", "--counter",
                              "相手科目", "--unclassified", "仮払金", "--allow-skipped", "-o",
                              journal.string(), "--dir", rules.string()});
        ASSERT_EQ(exported.exit_code, 0) << exported.err;
        const auto checked = dir / "check.txt";
        // check accounts fails when an entry uses an account the journal does not declare. The
        // paths are put in single quotes because the command goes through the shell.
        const std::string check = "hledger -f '" + journal.string() + "' check accounts > '" +
                                  checked.string() + "' 2>&1";
        EXPECT_EQ(std::system(check.c_str()), 0) << slurp(checked);
        auto totals = testing::run_cli({"export", "summary", input, "--dir", rules.string()});
        ASSERT_EQ(totals.exit_code, 0) << totals.err;

        const auto report = dir / "balance.csv";
        const std::string command =
            "hledger -f '" + journal.string() + "' balance -O csv > '" + report.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << slurp(report);
        const auto balances = hledger_balances(slurp(report));

        // Each totals line (科目,区分,件数,支出合計,収入合計,差引): payments minus
        // incomes is the account's balance; 集計外 rows have no entry, 未分類 rows
        // went to 仮払金.
        std::map<std::string, long long> expected;
        long long counter = 0;
        std::istringstream lines(totals.out);
        std::string line;
        std::getline(lines, line);  // heading
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            // Cuts the carriage return off. Without one, find returns npos and substr keeps the
            // whole line.
            std::stringstream cells_of(line.substr(0, line.find('\r')));
            for (std::string cell; std::getline(cells_of, cell, ',');) cells.push_back(cell);
            // The split knows nothing of quoted cells, so a comma inside a cell would show up here
            // as a wrong count. It also guards the indexing below.
            ASSERT_EQ(cells.size(), 6u) << line;
            // The 合計 line repeats the sum of the others and would count each amount twice.
            if (cells[0] == "合計" || cells[1] == "集計外") continue;
            // 差引 is incomes minus payments, the opposite sign of a balance: payments of 1200 and
            // no income give -1200 there and a balance of 1200.
            const long long balance = -std::stoll(cells[5]);
            // hledger's balance report omits accounts that come to zero, so they must not be
            // expected either.
            if (balance == 0) continue;
            // Adds rather than assigns, because 仮払金 may have a totals line of its own besides the
            // amount coming from 未分類.
            expected[cells[0] == "未分類" ? "仮払金" : cells[0]] += balance;
            // Each entry has its other side in the counter account, so that one ends at minus the
            // sum of the rest: 1200 and -50000 leave it with 48800.
            counter -= balance;
        }
        expected["相手科目"] = counter;
        EXPECT_EQ(balances, expected) << statement;
    }
}

}  // namespace
}  // namespace moricca::app
