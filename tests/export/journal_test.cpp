#include "export/journal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/cp932.hpp"
#include "rules/symbols.hpp"
#include "support/accounted_table.hpp"

using namespace moricca;
using exports::AmountColumn;
using exports::JournalEntries;
using exports::JournalEntry;
using exports::JournalFormat;
using exports::JournalProblem;
using exports::JournalProblemKind;
using exports::JournalSettings;
using exports::LeftOutReason;
using exports::LeftOutRow;

namespace {

// A bank statement: 日付, 摘要, お支払金額 (payment), お預り金額 (income), メモ.
const std::vector<AmountColumn> KINDS = {AmountColumn::none, AmountColumn::none,
                                         AmountColumn::payment, AmountColumn::income,
                                         AmountColumn::none};

rules::TypeTable types() {
    rules::TypeTable table;
    table.set("消耗品費", std::string(rules::KAMOKU_TYPE_EXPENSE));
    table.set("売上高", std::string(rules::KAMOKU_TYPE_INCOME));
    table.set("カード引落", std::string(rules::KAMOKU_TYPE_EXCLUDED));
    return table;
}

using Statement = moricca::testing::AccountedTable;
constexpr auto statement = moricca::testing::accounted_table;

JournalSettings settings(JournalFormat format = JournalFormat::yayoi) {
    JournalSettings s;
    s.format = format;
    s.counter_account = "普通預金";
    s.date_column = 0;
    s.description_column = 1;
    return s;
}

JournalEntries build(const Statement& s, const JournalSettings& options = settings()) {
    return exports::build_journal_entries(s.data, s.accounts, KINDS, types(),
                                          exports::parse_journal_definitions({}), options);
}

TEST(BuildJournalEntries, PaymentsIncomesAndRowsLeftOut) {
    const Statement s = statement({
        {"消耗品費", {"2024/04/01", "文具のたなか", "1,078", "", ""}},
        {"売上高", {"2024/04/02", "振込 ヤマダ", "", "55,000", ""}},
        {"消耗品費", {"2024/04/03", "返品 たなか", "-500", "", ""}},  // a refund
        {"カード引落", {"2024/04/04", "カード", "30,000", "", ""}},
        {"未分類", {"2024/04/05", "謎の店", "800", "", ""}},
        {"消耗品費", {"2024/04/06", "金額なし", "", "", ""}},
        {"消耗品費", {"2024/04/07", "円付きの金額", "1,234円", "", ""}},
        {"消耗品費", {"2024/13/01", "日付の誤り", "100", "", ""}},
        {"消耗品費", {"2024/04/09", "両方", "1,000", "300", ""}},
        {"消耗品費", {"2024/04/10"}},  // a short row
    });
    const JournalEntries journal = build(s);

    const std::vector<JournalEntry> expected = {
        {0, {2024, 4, 1}, "消耗品費", "普通預金", 1078, "文具のたなか", true},
        {1, {2024, 4, 2}, "普通預金", "売上高", 55000, "振込 ヤマダ", false},
        {2, {2024, 4, 3}, "普通預金", "消耗品費", 500, "返品 たなか", false},
        {6, {2024, 4, 7}, "消耗品費", "普通預金", 1234, "円付きの金額", true},
        {8, {2024, 4, 9}, "消耗品費", "普通預金", 1000, "両方", true},
        {8, {2024, 4, 9}, "普通預金", "消耗品費", 300, "両方", false},
    };
    EXPECT_EQ(journal.entries, expected);
    const std::vector<LeftOutRow> left_out = {
        {3, LeftOutReason::excluded, "カード引落"},
        {4, LeftOutReason::unclassified, "未分類"},
        {5, LeftOutReason::no_amount, ""},
        {7, LeftOutReason::unreadable_date, "2024/13/01"},
        {9, LeftOutReason::no_amount, ""},
    };
    EXPECT_EQ(journal.left_out, left_out);
}

TEST(BuildJournalEntries, UnclassifiedRowsTakeTheNamedAccount) {
    const Statement s = statement({{"未分類", {"R6.4.5", "謎の店", "", "800", "メモ"}}});
    JournalSettings options = settings();
    options.unclassified_account = "仮受金";
    options.memo_column = 4;
    const JournalEntries journal = build(s, options);
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0],
              (JournalEntry{0, {2024, 4, 5}, "普通預金", "仮受金", 800, "謎の店 メモ", false}));
    EXPECT_TRUE(journal.left_out.empty());
}

// Two entries every format writes: a payment with a memo-less description and an
// income, both from the fixture in docs/journal-formats.md.
JournalEntries two_entries() {
    JournalEntries journal;
    journal.entries = {
        {0, {2024, 4, 1}, "消耗品費", "未払金", 1078, "文具のたなか", true},
        {1, {2024, 4, 20}, "未払金", "雑収入", 2400, "ルピナス, 返金", false},
    };
    return journal;
}

std::string cp932(const std::string& utf8) { return *exports::to_cp932(utf8); }

TEST(JournalFile, YayoiImportFormatInCp932) {
    const std::string expected =
        "2000,,,2024/04/01,消耗品費,,,,1078,,未払金,,,,1078,,文具のたなか,,,0,,,0,0,no\r\n"
        "2000,,,2024/04/20,未払金,,,,2400,,雑収入,,,,2400,,\"ルピナス, 返金\",,,0,,,0,0,no\r\n";
    EXPECT_EQ(exports::journal_file(two_entries(), JournalFormat::yayoi), cp932(expected));
}

TEST(JournalFile, MoneyForwardJournalImport) {
    const std::string expected =
        "取引No,取引日,借方勘定科目,借方補助科目,借方部門,借方取引先,借方税区分,"
        "借方インボイス,借方金額(円),借方税額,貸方勘定科目,貸方補助科目,貸方部門,"
        "貸方取引先,貸方税区分,貸方インボイス,貸方金額(円),貸方税額,摘要,仕訳メモ,タグ,"
        "MF仕訳タイプ,決算整理仕訳,作成日時,作成者,最終更新日時,最終更新者\r\n"
        "1,2024/04/01,消耗品費,,,,,,1078,,未払金,,,,,,1078,,文具のたなか,,,,,,,,\r\n"
        "2,2024/04/20,未払金,,,,,,2400,,雑収入,,,,,,2400,,\"ルピナス, 返金\",,,,,,,,\r\n";
    EXPECT_EQ(exports::journal_file(two_entries(), JournalFormat::mf), expected);
}

TEST(JournalFile, FreeeTransactionImportInCp932) {
    const std::string expected =
        "収支区分,管理番号,発生日,決済期日,取引先コード,取引先,勘定科目,税区分,金額,"
        "税計算区分,税額,備考,品目,部門,メモタグ（複数指定可、カンマ区切り）,セグメント1,"
        "セグメント2,セグメント3,決済日,決済口座,決済金額\r\n"
        "支出,,2024/04/01,,,,消耗品費,,1078,,,文具のたなか,,,,,,,2024/04/01,未払金,1078\r\n"
        "収入,,2024/04/20,,,,雑収入,,2400,,,\"ルピナス, 返金\",,,,,,,2024/04/20,未払金,2400\r\n";
    EXPECT_EQ(exports::journal_file(two_entries(), JournalFormat::freee), cp932(expected));
}

TEST(JournalFile, HledgerJournal) {
    JournalEntries journal = two_entries();
    journal.entries[1].amount = 2400.5;
    const std::string expected =
        "2024-04-01 文具のたなか\n"
        "    消耗品費  1078 JPY\n"
        "    未払金  -1078 JPY\n"
        "\n"
        "2024-04-20 ルピナス, 返金\n"
        "    未払金  2400.50 JPY\n"
        "    雑収入  -2400.50 JPY\n";
    EXPECT_EQ(exports::journal_file(journal, JournalFormat::hledger), expected);
}

JournalEntries one_entry(std::string debit, std::string credit, double amount,
                         std::string description) {
    JournalEntries journal;
    journal.entries = {{4, {2024, 4, 1}, debit, credit, amount, description, true}};
    return journal;
}

struct ProblemCase {
    std::string name;
    JournalFormat format;
    JournalEntries journal;
    std::vector<JournalProblemKind> kinds;  // empty: writable
};

class FitJournal : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(FitJournal, ChangesOrRefusesWhatTheFormatCannotHold) {
    const auto& c = GetParam();
    JournalEntries journal = c.journal;
    std::vector<JournalProblemKind> kinds;
    for (const auto& problem : exports::fit_journal(journal, c.format)) {
        kinds.push_back(problem.kind);
        EXPECT_EQ(problem.rows, std::vector<std::size_t>{4});
    }
    EXPECT_EQ(kinds, c.kinds);
}

const std::string LONG_24 = "あいうえおかきくけこさし";  // 24 half-width places
const std::string LONG_26 = LONG_24 + "す";
const std::string SUSHI = "寿司\U0001F363";

INSTANTIATE_TEST_SUITE_P(
    Cases, FitJournal,
    ::testing::Values(
        ProblemCase{"WholeYenFits", JournalFormat::yayoi, one_entry("a", "b", 5, "x"), {}},
        ProblemCase{"FractionInYayoi",
                    JournalFormat::yayoi,
                    one_entry("a", "b", 5.5, "x"),
                    {JournalProblemKind::fraction}},
        ProblemCase{"FractionInMf",
                    JournalFormat::mf,
                    one_entry("a", "b", 5.5, "x"),
                    {JournalProblemKind::fraction}},
        ProblemCase{"FractionInFreee",
                    JournalFormat::freee,
                    one_entry("a", "b", 5.5, "x"),
                    {JournalProblemKind::fraction}},
        ProblemCase{"FractionInHledger", JournalFormat::hledger, one_entry("a", "b", 5.5, "x"), {}},
        ProblemCase{"EmojiInYayoi",
                    JournalFormat::yayoi,
                    one_entry("a", "b", 5, SUSHI),
                    {JournalProblemKind::replaced}},
        ProblemCase{"EmojiInFreee",
                    JournalFormat::freee,
                    one_entry(SUSHI, "b", 5, "x"),
                    {JournalProblemKind::replaced}},
        ProblemCase{"EmojiInMf", JournalFormat::mf, one_entry(SUSHI, "b", 5, SUSHI), {}},
        ProblemCase{"Cp932ExtrasFit", JournalFormat::yayoi, one_entry("①", "髙", 5, "〜"), {}},
        ProblemCase{"AccountOf24Fits", JournalFormat::yayoi, one_entry(LONG_24, "b", 5, "x"), {}},
        ProblemCase{"AccountOf26IsTooLong",
                    JournalFormat::yayoi,
                    one_entry("a", LONG_26, 5, "x"),
                    {JournalProblemKind::too_long}},
        ProblemCase{"LongAccountInMf", JournalFormat::mf, one_entry("a", LONG_26, 5, "x"), {}},
        ProblemCase{"DescriptionOf66IsCut",
                    JournalFormat::yayoi,
                    one_entry("a", "b", 5, std::string(66, 'x')),
                    {JournalProblemKind::cut}},
        ProblemCase{"TenDigitAmountInYayoi",
                    JournalFormat::yayoi,
                    one_entry("a", "b", 1'000'000'000, "x"),
                    {JournalProblemKind::too_large}},
        ProblemCase{"NineDigitAmountInYayoi",
                    JournalFormat::yayoi,
                    one_entry("a", "b", 999'999'999, "x"),
                    {}},
        ProblemCase{"TenDigitAmountInMf", JournalFormat::mf, one_entry("a", "b", 1e9, "x"), {}},
        ProblemCase{"LineBreak",
                    JournalFormat::mf,
                    one_entry("a", "b", 5, "x\ny"),
                    {JournalProblemKind::replaced}},
        ProblemCase{"EmptyAccount",
                    JournalFormat::hledger,
                    one_entry("a", "", 5, "x"),
                    {JournalProblemKind::empty_account}},
        ProblemCase{"TwoSpacesInHledgerAccount",
                    JournalFormat::hledger,
                    one_entry("a  b", "c", 5, "x"),
                    {JournalProblemKind::unusable_text}},
        ProblemCase{"VirtualHledgerAccount",
                    JournalFormat::hledger,
                    one_entry("(a)", "c", 5, "x"),
                    {JournalProblemKind::unusable_text}},
        ProblemCase{"CommentInHledgerDescription",
                    JournalFormat::hledger,
                    one_entry("a", "b", 5, "x; y"),
                    {JournalProblemKind::replaced}},
        ProblemCase{"SpacesInHledgerNamesFit",
                    JournalFormat::hledger,
                    one_entry("a b", "c", 5, "x  y"),
                    {}}),
    [](const auto& info) { return info.param.name; });

TEST(FitJournal, NamesEachTextOnceWithItsRows) {
    JournalEntries journal;
    for (std::size_t row : {2, 5, 7})
        journal.entries.push_back({row, {2024, 4, 1}, "\U0001F363", "未払金", 1, "店", true});
    const auto problems = exports::fit_journal(journal, JournalFormat::yayoi);
    const std::vector<JournalProblem> expected = {
        {JournalProblemKind::replaced, "勘定科目", "\U0001F363", {2, 5, 7}, 0, "〓"}};
    EXPECT_EQ(problems, expected);
}

TEST(Cp932, RefusesWhatItCannotHold) {
    EXPECT_EQ(exports::to_cp932("ｱ①~\\"), std::string("\xB1\x87\x40~\\"));
    EXPECT_EQ(exports::to_cp932(""), std::string());
    EXPECT_FALSE(exports::to_cp932("café"));
    EXPECT_FALSE(exports::to_cp932("\xE3\x81"));  // cut short
}

TEST(JournalFormats, NamedByTheirKeys) {
    for (const auto& info : exports::journal_formats())
        EXPECT_EQ(exports::journal_format_named(info.key), info.format);
    EXPECT_FALSE(exports::journal_format_named("csv"));
}

}  // namespace
