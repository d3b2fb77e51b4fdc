// The statement layouts of tests/fixtures/statements (described in layouts.json) import
// with the right heading, shop column and amount columns, and total as their manifest
// says under the shipped definition files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "app/statement_layouts.hpp"
#include "export/journal.hpp"
#include "export/totals.hpp"
#include "support/scripted_dialogs.hpp"
#include "support/source_tree.hpp"

using moricca::testing::AppHarness;
using moricca::testing::slurp;
using moricca::testing::TempDir;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const fs::path SOURCE = moricca::testing::source_dir();
const fs::path FIXTURES = SOURCE / "tests" / "fixtures" / "statements";

// What the amounts and dates need beyond the keyword columns: a signed column, a
// direction flag, a date split over three columns, or one payment column kept out of
// several.
bool needs_roles(const Json& fixture) {
    const Json& amounts = fixture["amounts"];
    return amounts.contains("signed") || amounts.contains("flag") ||
           fixture["date"].contains("year") || fixture.value("several_payment_columns", false);
}

// The layout a user would give in the preview for a fixture the import cannot read by
// itself: one without a heading, or one whose amounts or date the headings cannot
// tell. Every other fixture imports without any help.
std::optional<moricca::statements::StatementLayout> help_needed(const Json& fixture) {
    const bool headed = !fixture["heading_line"].is_null();
    if (headed && !needs_roles(fixture)) return std::nullopt;
    moricca::statements::StatementLayout layout;
    layout.no_heading = !headed;
    layout.first_line = headed ? fixture["heading_line"].get<std::size_t>()
                               : fixture["preamble_lines"].get<std::size_t>() + 1;
    layout.trailing_lines = fixture["trailing_lines"].get<std::size_t>();
    for (const auto& role : fixture["roles"]) layout.roles.push_back(role.get<std::string>());
    return layout;
}

std::vector<std::size_t> columns_with(const std::vector<std::string>& roles,
                                      std::string_view role) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == role) columns.push_back(i);
    return columns;
}

const Json* fixture_named(const Json& manifest, std::string_view file) {
    for (const Json& fixture : manifest["fixtures"])
        if (fixture["file"] == file) return &fixture;
    return nullptr;
}

// Imports a fixture as a user would: by itself, or with the layout it needs.
::testing::AssertionResult import_fixture(AppHarness& h, const Json& fixture) {
    auto read =
        h.app.read_statement(FIXTURES / fixture["file"].get<std::string>(), help_needed(fixture));
    if (!read) return ::testing::AssertionFailure() << read.outcome.message->text;
    const auto added = h.app.add_statement(std::move(*read), true);
    if (!added.ok) return ::testing::AssertionFailure() << added.message->text;
    return ::testing::AssertionSuccess();
}

// The current dataset's journal in MoneyForward's form against `counter`; a setup
// that fails is its one problem.
moricca::app::JournalPreview journal_against(AppHarness& h, const std::string& counter) {
    auto setup = h.app.journal_setup();
    if (!setup) {
        moricca::app::JournalPreview failed;
        failed.problems.push_back(setup.outcome.message->text);
        return failed;
    }
    moricca::exports::JournalSettings settings = setup->settings;
    settings.format = moricca::exports::JournalFormat::mf;
    settings.counter_account = counter;
    return h.app.journal_preview(settings);
}

class Catalogue : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        for (const char* name :
             {"kamoku.txt", "kamokuset.txt", "shop_keywords.txt", "totalling.txt", "journal.txt"})
            fs::copy_file(SOURCE / "examples" / name, dir / name);
    }
};

TEST_F(Catalogue, EveryLayoutImportsWithItsHeadingShopAndAmountColumns) {
    const Json manifest = Json::parse(slurp(FIXTURES / "layouts.json"));
    ASSERT_GE(manifest["fixtures"].size(), 8u);
    for (const Json& fixture : manifest["fixtures"]) {
        const std::string file = fixture["file"];
        SCOPED_TRACE(file);
        AppHarness h(dir.path());
        h.app.load_definition_files();
        const auto layout = help_needed(fixture);
        auto read = h.app.read_statement(FIXTURES / file, layout);
        ASSERT_TRUE(read) << read.outcome.message->text;
        const auto& statement = read->statement;

        const std::string encoding(moricca::statements::encoding_name(statement.encoding));
        if (fixture["import_encoding"].is_string()) {
            EXPECT_EQ(encoding, fixture["import_encoding"].get<std::string>());
        } else {
            EXPECT_EQ(encoding, "utf-16-le");
        }
        EXPECT_EQ(statement.separator == '\t' ? "tab" : "comma", fixture["separator"]);
        EXPECT_EQ(statement.skipped_lines, fixture["preamble_lines"].get<std::size_t>());
        EXPECT_EQ(statement.trailer.size(), fixture["trailing_lines"].get<std::size_t>());
        if (!fixture["heading_line"].is_null()) {
            EXPECT_EQ(statement.headers, fixture["headers"].get<std::vector<std::string>>());
        }
        EXPECT_EQ(statement.data.row_count(), fixture["rows"].get<std::size_t>());
        EXPECT_TRUE(read->shop_column_found);

        const auto roles = moricca::app::column_roles(h.app.state(), *read);
        EXPECT_EQ(columns_with(roles, "店名"),
                  std::vector<std::size_t>{fixture["shop_column"].get<std::size_t>()});
        if (fixture["keyword_amount_columns"].is_object()) {
            const auto found = moricca::exports::amount_columns(
                statement.headers, h.app.state().payment_keywords, h.app.state().income_keywords);
            std::vector<std::size_t> payment;
            std::vector<std::size_t> income;
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (found[i] == moricca::exports::AmountColumn::payment) payment.push_back(i);
                if (found[i] == moricca::exports::AmountColumn::income) income.push_back(i);
            }
            EXPECT_EQ(payment,
                      fixture["keyword_amount_columns"]["payment"].get<std::vector<std::size_t>>());
            EXPECT_EQ(income,
                      fixture["keyword_amount_columns"]["income"].get<std::vector<std::size_t>>());
        }

        ASSERT_TRUE(h.app.add_statement(std::move(*read), true).ok);
        auto totals = h.app.kamoku_totals();
        ASSERT_TRUE(totals);
        std::vector<std::tuple<std::string, std::string, std::size_t, double, double>> got;
        std::vector<std::tuple<std::string, std::string, std::size_t, double, double>> want;
        for (const auto& line : totals->lines)
            got.emplace_back(line.account, std::string(line.group), line.count, line.payment,
                             line.income);
        for (const auto& line : fixture["totals"])
            want.emplace_back(line["account"], line["group"], line["count"], line["payment"],
                              line["income"]);
        EXPECT_EQ(got, want);
        EXPECT_EQ(totals->grand_total.count, fixture["grand_total"]["count"].get<std::size_t>());
        EXPECT_EQ(totals->grand_total.payment, fixture["grand_total"]["payment"].get<double>());
        EXPECT_EQ(totals->grand_total.income, fixture["grand_total"]["income"].get<double>());
    }
}

// The journal books a signed amount, a flagged amount and a split date on the right
// side, for the right amount, on the right day. Rows left out (未分類, 集計外) are the
// manifest's business; every entry written must be one of these.
TEST_F(Catalogue, JournalReadsSignedFlaggedAndSplitDateRows) {
    struct Row {
        std::string date;
        std::string amount;
        bool payment;
    };
    const std::vector<std::pair<std::string, std::map<std::string, Row>>> cases = {
        {"bank_signed_amount_sjis.csv",
         {{"口座振替 東西電力", {"2024/06/01", "8,910", true}},
          {"ＶＩＳＡデビット スーパーあおば", {"2024/06/03", "1,800", true}},
          {"振込 北斗デザイン事務所", {"2024/06/10", "150,000", false}},
          {"ＶＩＳＡデビット ブックス青空", {"2024/06/12", "2,200", true}},
          {"振込手数料", {"2024/06/15", "165", true}},
          {"ＶＩＳＡデビット ネットショップ ルピナス", {"2024/06/20", "3,980", true}},
          {"ＡＴＭ 出金", {"2024/06/25", "30,000", true}},
          {"利息", {"2024/06/30", "8", false}}}},
        {"bank_flag_amount_sjis.csv",
         {{"東西電力", {"2024/10/01", "9,350", true}},
          {"みなみ企画", {"2024/10/04", "77,000", false}},
          {"そよ風モバイル", {"2024/10/07", "4,620", true}},
          {"振込手数料", {"2024/10/10", "330", true}},
          {"つばさ不動産", {"2024/10/15", "88,000", true}},
          {"ミナミショウテン", {"2024/10/21", "5,500", false}},
          {"みなと瓦斯", {"2024/10/28", "2,750", true}}}},
        {"bank_split_date_sjis.csv",
         {{"Vデビット スーパーあおば", {"2024/07/01", "2,480", true}},
          {"Vデビット 喫茶ひだまり", {"2024/07/03", "880", true}},
          {"口座振替 そよ風モバイル", {"2024/07/05", "3,300", true}},
          {"振込 ホクトデザイン", {"2024/07/10", "66,000", false}},
          {"Vデビット 山波石油", {"2024/07/12", "5,120", true}},
          {"Vデビット 居酒屋 たぬき亭", {"2024/07/20", "7,400", true}},
          {"口座振替 みなと瓦斯", {"2024/07/25", "6,100", true}}}},
    };
    const Json manifest = Json::parse(slurp(FIXTURES / "layouts.json"));
    for (const auto& [file, rows] : cases) {
        SCOPED_TRACE(file);
        const Json* fixture = fixture_named(manifest, file);
        ASSERT_NE(fixture, nullptr);
        AppHarness h(dir.path());
        h.app.load_definition_files();
        ASSERT_TRUE(import_fixture(h, *fixture));

        const auto preview = journal_against(h, "普通預金");
        EXPECT_TRUE(preview.problems.empty()) << ::testing::PrintToString(preview.problems);
        EXPECT_FALSE(preview.needs_year);
        EXPECT_EQ(preview.entry_count, (*fixture)["journal_entries"].get<std::size_t>())
            << ::testing::PrintToString(preview.left_out);
        for (const auto& entry : preview.rows) {
            SCOPED_TRACE(entry[4]);
            const auto want = rows.find(entry[4]);
            ASSERT_NE(want, rows.end());
            EXPECT_EQ(entry[0], want->second.date);
            EXPECT_EQ(entry[3], want->second.amount);
            // The bank account is credited for a payment and debited for a receipt.
            EXPECT_EQ(want->second.payment ? entry[2] : entry[1], "普通預金");
        }
    }
}

// Every layout books a journal: each row with an account and an amount becomes one
// entry (the manifest's journal_entries), and no row is refused for a cell it cannot
// read. A card's counter account is the card's debt, a bank's the account itself.
TEST_F(Catalogue, EveryLayoutBooksItsJournal) {
    const Json manifest = Json::parse(slurp(FIXTURES / "layouts.json"));
    for (const Json& fixture : manifest["fixtures"]) {
        const std::string file = fixture["file"];
        SCOPED_TRACE(file);
        AppHarness h(dir.path());
        h.app.load_definition_files();
        ASSERT_TRUE(import_fixture(h, fixture));

        const auto preview = journal_against(h, fixture["kind"] == "card" ? "未払金" : "普通預金");
        EXPECT_TRUE(preview.problems.empty()) << ::testing::PrintToString(preview.problems);
        EXPECT_FALSE(preview.needs_year);
        EXPECT_EQ(preview.entry_count, fixture["journal_entries"].get<std::size_t>())
            << ::testing::PrintToString(preview.left_out);
    }
}

// A merged view of statements read by a layout reads its amounts and dates by that
// layout too: two months of a signed-amount and a split-date statement total and book
// twice what one does.
TEST_F(Catalogue, MergedViewOfLaidOutStatementsReadsByTheirRoles) {
    const Json manifest = Json::parse(slurp(FIXTURES / "layouts.json"));
    for (const std::string file : {"bank_signed_amount_sjis.csv", "bank_split_date_sjis.csv"}) {
        SCOPED_TRACE(file);
        const Json* fixture = fixture_named(manifest, file);
        ASSERT_NE(fixture, nullptr);
        AppHarness h(dir.path());
        h.app.load_definition_files();
        for (int month = 0; month < 2; ++month) ASSERT_TRUE(import_fixture(h, *fixture));
        ASSERT_TRUE(h.app.merge_selected_datasets(h.app.state().datasets.names()).ok);
        ASSERT_EQ(h.app.state().current_dataset, "_統合ビュー");

        auto totals = h.app.kamoku_totals();
        ASSERT_TRUE(totals);
        EXPECT_EQ(totals->grand_total.payment,
                  2 * (*fixture)["grand_total"]["payment"].get<double>());
        EXPECT_EQ(totals->grand_total.income,
                  2 * (*fixture)["grand_total"]["income"].get<double>());

        const auto preview = journal_against(h, "普通預金");
        EXPECT_TRUE(preview.problems.empty()) << ::testing::PrintToString(preview.problems);
        EXPECT_EQ(preview.entry_count, 2 * (*fixture)["journal_entries"].get<std::size_t>());
    }
}

// Detection must not change a statement whose heading is its first line, nor one it
// finds no heading in: the same headers, rows and hash as reading it as it stands.
TEST_F(Catalogue, StatementsHeadedOnTheirFirstLineReadAsTheyStand) {
    std::vector<fs::path> files = {SOURCE / "examples" / "bank_statement_utf8bom.csv",
                                   SOURCE / "examples" / "card_statement_cp932.csv"};
    const Json manifest = Json::parse(slurp(FIXTURES / "layouts.json"));
    for (const Json& fixture : manifest["fixtures"])
        if (fixture["heading_line"].is_null() || fixture["heading_line"] == 1)
            files.push_back(FIXTURES / fixture["file"].get<std::string>());
    AppHarness h(dir.path());
    h.app.load_definition_files();
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto as_read = moricca::statements::read_statement_file(file);
        auto read = h.app.read_statement(file);
        ASSERT_TRUE(as_read && read);
        EXPECT_EQ(read->statement.headers, as_read->headers);
        EXPECT_EQ(read->statement.data, as_read->data);
        EXPECT_EQ(read->statement.hash, as_read->hash);
        EXPECT_TRUE(read->statement.preamble.empty());
        EXPECT_EQ(read->statement.skipped_lines, 0u);
    }
}

}  // namespace
