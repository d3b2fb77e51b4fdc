#include "export/journal_definitions.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/journal.hpp"
#include "export/text_fit.hpp"
#include "rules/symbols.hpp"
#include "support/source_tree.hpp"

using namespace moricca;
using exports::BalanceKind;
using exports::JournalFormat;

namespace {

TEST(JournalDefinitions, ReadsEverySectionAndNamesTheLinesItIgnores) {
    const auto d = exports::parse_journal_definitions(
        "# comment\n"
        "[振替]\n"
        " カード引落 = 未払金 \n"
        "ATM = 現金\n"
        "[事業主]\n"
        "私用\n"
        "私用 = 事業主貸\n"  // 7: the owner section takes names only
        "[科目名]\n"
        "食費=事業主貸\n"
        "[税区分 freee]\n"
        "*支出 = 課対仕入10%\n"
        "[税区分 excel]\n"  // 12: no such format
        "x = y\n"           // 13: under no section
        "[残高科目]\n"
        "ABCカード = 負債\n"
        "楽天 = 借金\n"  // 16: no such kind
        "[経費]\n");     // 17
    EXPECT_EQ(d.transfers.at("カード引落"), "未払金");
    EXPECT_EQ(d.transfers.at("ATM"), "現金");
    EXPECT_TRUE(d.owner.contains("私用"));
    EXPECT_EQ(d.target_name("食費"), "事業主貸");
    EXPECT_EQ(d.target_name("通信費"), "通信費");
    EXPECT_EQ(d.tax_of("freee", exports::TAX_KEY_EXPENSE), "課対仕入10%");
    EXPECT_EQ(d.tax_of("yayoi", exports::TAX_KEY_EXPENSE), std::nullopt);
    EXPECT_EQ(d.balance_accounts.at("ABCカード"), BalanceKind::liability);
    EXPECT_EQ(d.balance_accounts.at("現金"), BalanceKind::asset);  // built in
    EXPECT_EQ(d.balance_accounts.at("事業主貸"), BalanceKind::equity);
    EXPECT_EQ(d.ignored_lines, (std::vector<std::size_t>{7, 12, 13, 16, 17}));
}

TEST(JournalDefinitions, ShippedFileHasNoLineItIgnores) {
    const std::string text = [] {
        std::ifstream in(moricca::testing::source_dir() / "examples" / "journal.txt",
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_FALSE(text.empty());
    const auto d = exports::parse_journal_definitions(text);
    EXPECT_TRUE(d.ignored_lines.empty());
    EXPECT_EQ(d.target_name("食費"), "事業主貸");
    for (const char* format : {"yayoi", "mf", "freee"}) {
        for (auto key :
             {exports::TAX_KEY_EXPENSE, exports::TAX_KEY_INCOME, exports::TAX_KEY_TRANSFER})
            EXPECT_TRUE(d.tax_of(format, key)) << format << " " << key;
    }
}

struct FitCase {
    std::string text;
    std::string written;
};

TEST(TextFit, ReplacesWhatCp932LacksWithSomethingVisible) {
    const FitCase cases[] = {
        {"CAFÉ", "CAFE"}, {"☕", "〓"},    {"𠮷野家", "吉野家"}, {"ﬁle", "file"},    {"〜—", "〜—"},
        {"①髙", "①髙"},   {"ｱｲｳ", "ｱｲｳ"}, {"€5", "EUR5"},       {"naïve", "naive"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(exports::replace_outside_cp932(text), c.text != c.written) << c.text;
        EXPECT_EQ(text, c.written);
    }
}

TEST(TextFit, CutsAtACharacterBoundaryByHalfWidthPlaces) {
    std::string text = "ab" + std::string("あいう");  // 2 + 6 places
    EXPECT_FALSE(exports::cut_to_width(text, 8));
    EXPECT_TRUE(exports::cut_to_width(text, 7));
    EXPECT_EQ(text, "abあい");
    std::string kana = "ｱｲｳｴｵ";
    EXPECT_TRUE(exports::cut_to_width(kana, 3));
    EXPECT_EQ(kana, "ｱｲｳ");
}

// Transfers, the owner's money, names and tax categories from one definition file.
TEST(JournalWithDefinitions, BooksTransfersAndPrivateUseWithTheirTaxCategories) {
    const auto definitions = exports::parse_journal_definitions(
        "[振替]\nカード引落 = 未払金\n[事業主]\n私用\n[科目名]\n食費 = 事業主貸\n"
        "[税区分 yayoi]\n*支出 = 課対仕入込10%\n*収入 = 課税売上込10%\n*振替 = 対象外\n"
        "保険料 = 非課仕入\n");
    rules::TypeTable types;
    types.set("カード引落", std::string(rules::KAMOKU_TYPE_EXCLUDED));
    types.set("私用", std::string(rules::KAMOKU_TYPE_EXCLUDED));
    types.set("集計外", std::string(rules::KAMOKU_TYPE_EXCLUDED));
    types.set("売上高", std::string(rules::KAMOKU_TYPE_INCOME));
    exports::RowAccounts accounts;
    for (const char* a : {"カード引落", "私用", "私用", "食費", "保険料", "売上高", "集計外"})
        accounts.push_back(a);
    const statements::Table data = {
        {"2024/04/27", "50,000", ""}, {"2024/04/01", "3,000", ""}, {"2024/04/02", "", "10,000"},
        {"2024/04/03", "800", ""},    {"2024/04/04", "5,000", ""}, {"2024/04/05", "", "1,100"},
        {"2024/04/06", "100", ""},
    };
    const std::vector<exports::AmountColumn> columns = {
        exports::AmountColumn::none, exports::AmountColumn::payment, exports::AmountColumn::income};
    exports::JournalSettings settings;
    settings.counter_account = "普通預金";
    const auto journal =
        exports::build_journal_entries(data, accounts, columns, types, definitions, settings);
    struct Booked {
        std::string debit, credit, debit_tax, credit_tax;
        bool operator==(const Booked&) const = default;
    };
    std::vector<Booked> booked;
    for (const auto& e : journal.entries)
        booked.push_back({e.debit, e.credit, e.debit_tax, e.credit_tax});
    const std::vector<Booked> expected = {
        {"未払金", "普通預金", "対象外", "対象外"},
        {"事業主貸", "普通預金", "対象外", "対象外"},
        {"普通預金", "事業主借", "対象外", "対象外"},
        {"事業主貸", "普通預金", "対象外", "対象外"},  // a balance account by its name
        {"保険料", "普通預金", "非課仕入", "対象外"},
        {"普通預金", "売上高", "対象外", "課税売上込10%"},
    };
    EXPECT_EQ(booked, expected);
    ASSERT_EQ(journal.left_out.size(), 1u);
    EXPECT_EQ(journal.left_out[0].reason, exports::LeftOutReason::excluded);
    EXPECT_EQ(journal.left_out[0].text, "集計外");
    EXPECT_EQ(journal.account_types.at("未払金"), 'L');
    EXPECT_EQ(journal.account_types.at("事業主貸"), 'E');
    EXPECT_EQ(journal.account_types.at("普通預金"), 'A');
    EXPECT_EQ(journal.account_types.at("売上高"), 'R');
    EXPECT_EQ(journal.account_types.at("保険料"), 'X');
}

TEST(JournalWithDefinitions, BooksThePrivateShareToOwnerDrawingsWhenAsked) {
    const auto definitions = exports::parse_journal_definitions(
        "[家事按分]\n通信費 = 60%\n[税区分 yayoi]\n*支出 = 課対仕入込10%\n*振替 = 対象外\n");
    rules::TypeTable types;
    types.set("通信費", std::string(rules::KAMOKU_TYPE_EXPENSE));
    exports::RowAccounts accounts;
    for (const char* a : {"通信費", "通信費", "消耗品費"}) accounts.push_back(a);
    // A payment, a refund of it, and an account without a share.
    const statements::Table data = {
        {"2024/04/01", "3,333", ""}, {"2024/04/02", "", "1,000"}, {"2024/04/03", "500", ""}};
    const std::vector<exports::AmountColumn> columns = {
        exports::AmountColumn::none, exports::AmountColumn::payment, exports::AmountColumn::income};
    exports::JournalSettings settings;
    settings.counter_account = "普通預金";
    struct Booked {
        std::string debit, credit;
        double amount;
        std::string debit_tax;
        bool operator==(const Booked&) const = default;
    };
    const auto booked = [&](bool private_share) {
        settings.private_share = private_share;
        std::vector<Booked> out;
        for (const auto& e :
             exports::build_journal_entries(data, accounts, columns, types, definitions, settings)
                 .entries)
            out.push_back({e.debit, e.credit, e.amount, e.debit_tax});
        return out;
    };
    const std::vector<Booked> split = {
        {"通信費", "普通預金", 2000, "課対仕入込10%"},
        {"事業主貸", "普通預金", 1333, "対象外"},
        {"普通預金", "通信費", 600, "対象外"},
        {"普通預金", "事業主貸", 400, "対象外"},  // the refund's private part goes back
        {"消耗品費", "普通預金", 500, "課対仕入込10%"},
    };
    EXPECT_EQ(booked(true), split);
    const std::vector<Booked> whole = {
        {"通信費", "普通預金", 3333, "課対仕入込10%"},
        {"普通預金", "通信費", 1000, "対象外"},
        {"消耗品費", "普通預金", 500, "課対仕入込10%"},
    };
    EXPECT_EQ(booked(false), whole);
}

TEST(JournalWithDefinitions, DatesWithoutAYearTakeItFromTheRowsAroundThemOrTheSettings) {
    const statements::Table data = {{"12/30", "1"}, {"2024/12/31", "1"}, {"1/2", "1"}};
    exports::RowAccounts accounts;
    for (int i = 0; i < 3; ++i) accounts.push_back("消耗品費");
    const std::vector<exports::AmountColumn> columns = {exports::AmountColumn::none,
                                                        exports::AmountColumn::payment};
    exports::JournalSettings settings;
    settings.counter_account = "未払金";
    const auto definitions = exports::parse_journal_definitions({});
    auto journal =
        exports::build_journal_entries(data, accounts, columns, {}, definitions, settings);
    ASSERT_EQ(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries[0].date, (exports::CalendarDate{2024, 12, 30}));
    EXPECT_EQ(journal.entries[2].date, (exports::CalendarDate{2025, 1, 2}));

    const statements::Table yearless = {{"4/1", "1"}};
    EXPECT_TRUE(exports::needs_year(yearless, 0));
    journal =
        exports::build_journal_entries(yearless, accounts, columns, {}, definitions, settings);
    ASSERT_EQ(journal.left_out.size(), 1u);
    EXPECT_EQ(journal.left_out[0].reason, exports::LeftOutReason::no_year);
    settings.year = 2024;
    journal =
        exports::build_journal_entries(yearless, accounts, columns, {}, definitions, settings);
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].date, (exports::CalendarDate{2024, 4, 1}));
}

}  // namespace
