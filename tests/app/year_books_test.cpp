// The year's books: the dialog's starting point, the view and its files, moricca-cli
// year over a small year of fixtures, and the agreement of the year's figures with the
// totals and the journal over the same statements.
#include "app/year_books.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "export/journal.hpp"
#include "rules/symbols.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"
#include "support/source_tree.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::put_dataset;
using testing::slurp;
using testing::TempDir;

std::filesystem::path fixture(const std::string& name) {
    return testing::source_dir() / "tests" / "fixtures" / "year" / name;
}

TEST(YearBooksCli, SmallYearGivesTheTablesWrittenOutByHand) {
    // Two banks and a card, a private share, a transfer, rows without dates or of the
    // year before, and the first bank imported twice.
    const auto result =
        testing::run_cli({"year", fixture("bank_a.csv").string(), fixture("bank_b.csv").string(),
                          fixture("card.csv").string(), fixture("bank_a_again.csv").string(),
                          "--year", "2024", "--dir", fixture("").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, slurp(fixture("expected_2024.csv")));
    EXPECT_NE(result.err.find("「bank_a_again」は「bank_a」と同じ内容のため、1回だけ数えます"),
              std::string::npos);
    EXPECT_NE(result.err.find("bank_a 8行目「不明」"), std::string::npos);

    const auto json =
        testing::run_cli({"year", fixture("bank_a.csv").string(), fixture("bank_b.csv").string(),
                          fixture("card.csv").string(), "--year", "2024", "--format", "json",
                          "--dir", fixture("").string()});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const auto parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["form"].back()["name"], "差引金額");
    EXPECT_EQ(parsed["form"].back()["amount"], 443000);
    EXPECT_EQ(parsed["unmapped"], nlohmann::json::array({"会議費"}));
    EXPECT_EQ(parsed["undated"].size(), 2u);
    EXPECT_EQ(parsed["rows"], 14);
}

TEST(YearBooksCli, UsageErrorsAndFailedInputs) {
    const std::string bank = fixture("bank_a.csv").string();
    const std::string dir = fixture("").string();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{"year", bank, "--dir", dir}, 2},                  // no --year
        {{"year", bank, "--year", "24", "--dir", dir}, 2},  // not four digits
        {{"year", bank, "--year", "2024", "--format", "xml", "--dir", dir}, 2},
        {{"year", "--year", "2024", "--dir", dir}, 2},  // no input
        {{"year", fixture("missing.csv").string(), "--year", "2024", "--dir", dir}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::run_cli(c.args).exit_code, c.exit_code) << c.args[1];
}

struct YearBooksApp : ::testing::Test {
    TempDir dir;
    AppHarness h{dir.path()};

    void SetUp() override {
        State& state = h.state();
        state.kamoku_data["通信費"] = {"ひかり通信"};
        state.kamoku_data["地代家賃"] = {"つばさ不動産"};
        state.kamoku_data["消耗品費"] = {"文具"};
        state.kamoku_data["食費"] = {"スーパーあおば"};
        state.kamoku_data["売上高"] = {"ルピナス"};
        for (const char* expense : {"通信費", "地代家賃", "消耗品費", "食費"})
            state.KAMOKU_TYPES.set(expense, std::string(rules::KAMOKU_TYPE_EXPENSE));
        state.KAMOKU_TYPES.set("売上高", std::string(rules::KAMOKU_TYPE_INCOME));
        state.shop_keywords = {"ご利用店名", "摘要"};
        state.payment_keywords = {"支払"};
        state.income_keywords = {"お預り"};
        dir.write("journal.txt",
                  "[科目名]\n食費 = 事業主貸\n[家事按分]\n通信費 = 60%\n地代家賃 = 33.3%\n"
                  "消耗品費 = 50\n");
        put_dataset(h.app, "bank", {"日付", "摘要", "お支払金額", "お預り金額"},
                    {{"2024/01/05", "ひかり通信", "3,333", ""},
                     {"2024/02/05", "ひかり通信", "3,333", ""},
                     {"2024/02/10", "ルピナス 振込", "", "100,000"},
                     {"2024/03/01", "つばさ不動産", "80,001", ""},
                     {"2024/03/02", "ひかり通信 返金", "", "500"},
                     {"2024/04/01", "文具", "1,234.5", ""}});
        put_dataset(h.app, "card", {"利用日", "ご利用店名", "お支払金額"},
                    {{"2024/05/01", "文具", "-300"},
                     {"2024/06/01", "スーパーあおば", "2,000"},
                     {"2024/06/02", "ひかり通信", "777"}});
    }
};

TEST_F(YearBooksApp, FiguresAgreeWithTheTotalsAndTheJournalAccountByAccount) {
    YearBooks books(h.app);
    Result<exports::YearTotals> year = books.totals({2024, {"bank", "card"}});
    ASSERT_TRUE(year) << year.outcome.message->text;

    // The totals export, dataset by dataset.
    std::map<std::string, double> totals;
    for (const char* name : {"bank", "card"}) {
        ASSERT_TRUE(h.app.show_dataset(name).ok);
        Result<exports::Totals> t = h.app.kamoku_totals();
        ASSERT_TRUE(t);
        for (const auto& line : t->lines)
            totals[line.account] +=
                line.group == "収入" ? line.income - line.payment : line.payment - line.income;
    }
    // The journal's entries, booked without and with the private share: debits less
    // credits per account (credits less debits for income).
    const auto journal = [&](bool private_share) {
        std::map<std::string, double> booked;
        for (const char* name : {"bank", "card"}) {
            exports::JournalSettings settings = h.app.journal_setup_of(name)->settings;
            settings.counter_account = "普通預金";
            settings.private_share = private_share;
            const auto record = h.state().datasets.find_shared(name);
            const auto entries = exports::build_journal_entries(
                record->data, h.app.accounts_of(name),
                exports::amount_columns(*record, h.state().payment_keywords,
                                        h.state().income_keywords),
                h.state().KAMOKU_TYPES, h.app.journal_definitions(), settings);
            EXPECT_TRUE(entries.left_out.empty());
            for (const auto& e : entries.entries) {
                booked[e.debit] += e.amount;
                booked[e.credit] -= e.amount;
            }
        }
        booked["売上高"] = -booked["売上高"];
        return booked;
    };
    const auto gross = journal(false);
    const auto split = journal(true);

    double private_part = 0;
    for (const auto& line : year->lines) {
        SCOPED_TRACE(line.account);
        EXPECT_DOUBLE_EQ(line.total, totals[line.account]);
        if (line.account != "食費") {
            EXPECT_DOUBLE_EQ(line.total, gross.at(line.account));
            EXPECT_DOUBLE_EQ(line.business, split.at(line.account));
        }
        if (line.side == exports::YearSide::payment) private_part += line.total - line.business;
    }
    EXPECT_DOUBLE_EQ(split.at("事業主貸"), private_part);
    EXPECT_DOUBLE_EQ(gross.at("事業主貸"), 2000);  // 食費 is booked to it whole
    // The figures by hand: 通信費 3,333 + 3,333 − 500 + 777 at 60 %.
    const auto line_of = [&](const std::string& account) {
        for (const auto& line : year->lines)
            if (line.account == account) return line;
        return exports::YearLine{};
    };
    EXPECT_DOUBLE_EQ(line_of("通信費").total, 6943);
    EXPECT_DOUBLE_EQ(line_of("通信費").business, 2000 + 2000 - 300 + 466);
    EXPECT_DOUBLE_EQ(line_of("地代家賃").business, 26640);  // 26,640.333 to the yen
    EXPECT_DOUBLE_EQ(line_of("消耗品費").business, 617.25 - 150);
}

TEST_F(YearBooksApp, DialogOffersStatementsOnceAndTheViewSavesItsFiles) {
    // A second import of the bank statement, and a merged view.
    put_dataset(h.app, "bank (2)", {"日付", "摘要", "お支払金額", "お預り金額"},
                {{"2024/01/05", "ひかり通信", "3,333", ""}});
    put_dataset(h.app, "_統合ビュー", {"ソースファイル", "日付"}, {{"bank", "2024/01/05"}});
    h.state().datasets.find("bank")->hash = std::string(32, 'a');
    h.state().datasets.find("bank (2)")->hash = std::string(32, 'a');
    h.state().datasets.find("card")->hash = std::string(32, 'b');

    h.dialogs.year_answers.push_back(std::nullopt);
    h.commands.show_year_books();
    ASSERT_EQ(h.dialogs.year_setups.size(), 1u);
    const YearBooksSetup& setup = h.dialogs.year_setups[0];
    EXPECT_EQ(setup.year, 2024);
    ASSERT_EQ(setup.datasets.size(), 3u);
    EXPECT_EQ(setup.datasets[0].name, "bank");
    EXPECT_TRUE(setup.datasets[0].chosen);
    EXPECT_EQ(setup.datasets[2].name, "bank (2)");
    EXPECT_FALSE(setup.datasets[2].chosen);
    EXPECT_EQ(setup.datasets[2].same_as, "bank");
    EXPECT_TRUE(h.dialogs.year_views.empty());  // cancelled

    // Ticked anyway, the same statement counts once.
    h.dialogs.year_answers.push_back(YearChoice{2024, {"bank", "card", "bank (2)"}});
    h.commands.show_year_books();
    ASSERT_EQ(h.dialogs.year_views.size(), 1u);
    const YearBooksView& view = h.dialogs.year_views[0];
    EXPECT_EQ(view.title, "年間集計 - 2024年");
    EXPECT_EQ(view.datasets, "データセット: bank, card");
    EXPECT_NE(view.csv.find("集計した行,9\r\n"), std::string::npos);

    h.dialogs.save_answers.push_back(dir / "year.csv");
    h.dialogs.year_actions.save_csv();
    EXPECT_EQ(h.dialogs.file_requests.back().file_name, "年間集計_2024.csv");
    EXPECT_EQ(slurp(dir / "year.csv"), view.csv);
    EXPECT_EQ(h.app.status().text, "year.csv に年間集計をエクスポートしました");

    h.dialogs.save_answers.push_back(dir / "year.pdf");
    h.dialogs.year_actions.save_pdf();
    EXPECT_EQ(slurp(dir / "year.pdf"), "%PDF-");

    h.dialogs.year_pdf.reset();
    h.dialogs.save_answers.push_back(dir / "other.pdf");
    h.dialogs.year_actions.save_pdf();
    EXPECT_FALSE(std::filesystem::exists(dir / "other.pdf"));
    EXPECT_EQ(h.dialogs.messages.back().text, "PDFを作れませんでした。");
}

TEST_F(YearBooksApp, RefusesAnEmptyChoiceAndAStatementWithoutAmounts) {
    YearBooks books(h.app);
    EXPECT_EQ(books.totals({2024, {}}).outcome.message->text, "データセットが選択されていません");
    EXPECT_EQ(books.totals({24, {"bank"}}).outcome.message->text,
              "年は西暦4桁で指定してください。");
    EXPECT_EQ(books.totals({2024, {"nothing"}}).outcome.message->text,
              "データセット「nothing」が見つかりません。");
    put_dataset(h.app, "memo", {"日付", "メモ"}, {{"2024/01/01", "x"}});
    const auto refused = books.totals({2024, {"bank", "memo"}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.outcome.message->text.rfind(
                  "データセット「memo」: 集計する金額の列が見つかりません。", 0),
              0u);
}

}  // namespace
}  // namespace moricca::app
