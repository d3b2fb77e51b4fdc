// The statement layouts of tests/fixtures/statements (described in layouts.json) import
// with the right heading, shop column and amount columns, and total as their manifest
// says under the shipped definition files.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "app/statement_layouts.hpp"
#include "export/totals.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::testing::AppHarness;
using moricca::testing::slurp;
using moricca::testing::TempDir;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const fs::path SOURCE = MORICCA_SOURCE_DIR;
const fs::path FIXTURES = SOURCE / "tests" / "fixtures" / "statements";

// The layout a user would give for a fixture the import cannot read by itself: one
// without a heading. Every other fixture imports without any help.
std::optional<moricca::datasets::StatementLayout> help_needed(const Json& fixture) {
    if (!fixture["heading_line"].is_null()) return std::nullopt;
    moricca::datasets::StatementLayout layout;
    layout.no_heading = true;
    layout.first_line = fixture["preamble_lines"].get<std::size_t>() + 1;
    layout.trailing_lines = fixture["trailing_lines"].get<std::size_t>();
    for (const auto& role : fixture["roles"]) layout.roles.push_back(role.get<std::string>());
    return layout;
}

// What the totals need beyond the keyword columns: a signed column, a direction flag, or
// one payment column kept out of several.
bool needs_roles_for_totals(const Json& fixture) {
    const Json& amounts = fixture["amounts"];
    return amounts.contains("signed") || amounts.contains("flag") ||
           fixture.value("several_payment_columns", false);
}

std::vector<std::size_t> columns_with(const std::vector<std::string>& roles,
                                      std::string_view role) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == role) columns.push_back(i);
    return columns;
}

class Catalogue : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        for (const char* name :
             {"kamoku.txt", "kamokuset.txt", "shop_keywords.txt", "totalling.txt"})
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

        const std::string encoding(moricca::datasets::encoding_name(statement.encoding));
        if (fixture["import_encoding"].is_string()) {
            EXPECT_EQ(encoding, fixture["import_encoding"].get<std::string>());
        } else {
            EXPECT_EQ(encoding, "utf-16-le");
        }
        EXPECT_EQ(statement.separator == '\t' ? "tab" : "comma", fixture["separator"]);
        EXPECT_EQ(statement.skipped_lines, fixture["preamble_lines"].get<std::size_t>());
        EXPECT_EQ(statement.trailer.size(), fixture["trailing_lines"].get<std::size_t>());
        if (!layout) {
            EXPECT_EQ(statement.headers, fixture["headers"].get<std::vector<std::string>>());
        }
        EXPECT_EQ(statement.data.row_count(), fixture["rows"].get<std::size_t>());
        EXPECT_TRUE(read->shop_column_found);

        const auto roles = moricca::app::column_roles(h.app.state(), *read);
        EXPECT_EQ(columns_with(roles, "店名"),
                  std::vector<std::size_t>{fixture["shop_column"].get<std::size_t>()});
        if (fixture.contains("keyword_amount_columns") && !layout) {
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
        if (needs_roles_for_totals(fixture)) continue;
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
        auto as_read = moricca::datasets::read_statement_file(file);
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
