// The triage of unclassified shops: the panel's lines and counter, rules by hand
// from the panel or the sheet, the review of proposals, and that nothing reaches
// the rule file before the user approves.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>

#include "app/moricca.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::app::AccountChoice;
using moricca::app::MessageKind;
using moricca::app::ShopRule;
using moricca::testing::AppHarness;
using moricca::testing::put_dataset;
using moricca::testing::slurp;
using moricca::testing::TempDir;

namespace {

const std::string RULES =
    "# Moricca 科目定義ファイル\n[支払手数料=ATM手数料]\n[食費=ドトール]\n[消耗品費=ヤマダ電機 "
    "池袋店]\n";

// A statement with spelling variants, a chain's new branch and a shop nothing knows.
struct Triage : ::testing::Test {
    TempDir dir;
    std::unique_ptr<AppHarness> h;

    void SetUp() override {
        dir.write("kamoku.txt", RULES);
        h = std::make_unique<AppHarness>(dir.path());
        h->commands.start_up();
        put_dataset(h->app, "明細A", {"日付", "摘要", "お支払金額", "入金"},
                    {{"4/1", "ＡＴＭ手数料", "220", ""},
                     {"4/2", "ヤマダ電機 新宿店", "1,000", ""},
                     {"4/3", "ＡＴＭ手数料", "110", ""},
                     {"4/4", "ATM手数料", "110", ""},
                     {"4/5", "ドトール 新宿店", "300", ""},
                     {"4/6", "ヤマダ電機 新宿店", "2,000", "5"},
                     {"4/7", "ヤマダ電機 新宿店", "nan", ""},
                     {"", "", "", ""}});
        // Another dataset of the store knows a similar shop.
        put_dataset(h->app, "明細B", {"摘要", "支払"}, {{"ヤマダ電機 池袋店", "10"}});
        h->state().current_dataset = "明細A";
        h->app.render_table();
    }

    moricca::app::TriageView open_panel() {
        h->commands.open_triage_panel();
        EXPECT_EQ(h->dialogs.triage_panels_shown, 1);
        return h->dialogs.triage_actions.refresh();
    }
};

TEST_F(Triage, PanelListsUnclassifiedShopsMostRowsFirstWithPaymentsAndProposals) {
    auto view = open_panel();
    EXPECT_EQ(view.dataset, "明細A");
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.counter(), "残り 2件 / 5行");

    const auto& yamada = view.lines[0];
    EXPECT_EQ(yamada.shop, "ヤマダ電機 新宿店");
    EXPECT_EQ(yamada.rows, 3u);
    EXPECT_EQ(yamada.payment_total, 3000);  // income and a "nan" cell are left out
    ASSERT_TRUE(yamada.suggestion);
    EXPECT_EQ(yamada.suggestion->account, "消耗品費");
    EXPECT_EQ(yamada.suggestion->reason(), "類似: ヤマダ電機 池袋店 → 消耗品費");

    const auto& atm = view.lines[1];
    EXPECT_EQ(atm.shop, "ＡＴＭ手数料");
    EXPECT_EQ(atm.rows, 2u);
    EXPECT_EQ(atm.payment_total, 330);
    ASSERT_TRUE(atm.suggestion);
    EXPECT_EQ(atm.suggestion->reason(), "表記ゆれ: ATM手数料");

    // A proposal never changes what the sheet shows.
    EXPECT_EQ(h->app.sheet().classified, 2u);
}

TEST_F(Triage, NoCurrentDatasetIsAWarning) {
    h->state().current_dataset.reset();
    h->commands.open_triage_panel();
    EXPECT_EQ(h->dialogs.triage_panels_shown, 0);
    ASSERT_EQ(h->dialogs.messages.size(), 1u);
    EXPECT_EQ(h->dialogs.messages[0].text, "データセットを選択してください");
}

TEST_F(Triage, SelectingALineSelectsItsRowsInTheSheet) {
    struct Listener : moricca::app::ViewListener {
        int told = 0;
        void sheet_selection_changed() override { ++told; }
    } listener;
    h->app.set_listener(&listener);
    open_panel();
    h->dialogs.triage_actions.select_shop("ヤマダ電機 新宿店");
    EXPECT_EQ(h->app.sheet_selection(), (std::vector<std::size_t>{1, 5, 6}));
    EXPECT_EQ(listener.told, 1);
    h->app.set_listener(nullptr);
}

TEST_F(Triage, ReviewingProposalsWritesNothingUntilApproved) {
    open_panel();
    h->dialogs.triage_actions.review_suggestions();
    ASSERT_EQ(h->dialogs.reviews_shown, 1);
    ASSERT_EQ(h->dialogs.review_rows.size(), 2u);
    EXPECT_EQ(h->dialogs.review_rows[0].shop, "ヤマダ電機 新宿店");
    EXPECT_EQ(h->dialogs.review_rows[0].account, "消耗品費");
    EXPECT_TRUE(h->dialogs.review_rows[0].ticked);
    // Shown, not approved: the rule file and its backup are untouched.
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
    EXPECT_EQ(h->app.sheet().classified, 2u);

    moricca::ai::ApprovedMap approved;
    approved.set("ＡＴＭ手数料", "支払手数料");
    EXPECT_TRUE(h->dialogs.approve(approved));
    const std::string written = slurp(dir / "kamoku.txt");
    EXPECT_TRUE(std::regex_search(
        written, std::regex("\n\n# --- 手動追加 \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\) ---\n"
                            "\\[支払手数料=ＡＴＭ手数料\\]\n$")))
        << written;
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), RULES);
    EXPECT_EQ(h->app.status().text, "✓ 1件の候補をkamoku.txtに追加しました");
    EXPECT_EQ(h->dialogs.messages.back().title, "成功");
    // Re-read and redrawn: the counter drops at once.
    EXPECT_EQ(h->app.sheet().classified, 4u);
    EXPECT_EQ(h->dialogs.triage_actions.refresh().counter(), "残り 1件 / 3行");
}

// The panel stays open while the rule book changes underneath (another program, the
// reload menu entry): the next refresh proposes from the rule book as it is now, not
// from the proposals made before. Similar names stay those of the panel's opening.
TEST_F(Triage, ProposalsFollowTheRuleBookAfterItChanges) {
    using Kind = moricca::rules::Suggestion::Kind;
    auto before = open_panel();
    ASSERT_EQ(before.lines.size(), 2u);
    ASSERT_TRUE(before.lines[1].suggestion);
    EXPECT_EQ(before.lines[1].suggestion->account, "支払手数料");

    struct Case {
        std::string rules;
        std::size_t lines;
        Kind kind;  // of the proposal for ＡＴＭ手数料 when it has a line
        std::string account;
    };
    const Case cases[] = {
        // The pattern moves to another account: the spelling proposal follows it.
        {"[雑費=ATM手数料]\n[食費=ドトール]\n[消耗品費=ヤマダ電機 池袋店]\n", 2, Kind::spelling,
         "雑費"},
        // The pattern is gone (ATM手数料 gets a line of its own): only the similar name
        // known at the opening is left.
        {"[食費=ドトール]\n[消耗品費=ヤマダ電機 池袋店]\n", 3, Kind::similar, "支払手数料"},
        // The shop itself is now covered: its line is gone.
        {"[支払手数料=ATM手数料:ＡＴＭ]\n[食費=ドトール]\n[消耗品費=ヤマダ電機 池袋店]\n", 1,
         Kind::spelling, ""},
        // And back as it was.
        {RULES, 2, Kind::spelling, "支払手数料"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        dir.write("kamoku.txt", c.rules);
        h->app.load_kamoku_file();
        const auto view = h->dialogs.triage_actions.refresh();
        ASSERT_EQ(view.lines.size(), c.lines);
        const auto atm = std::find_if(view.lines.begin(), view.lines.end(),
                                      [](const auto& line) { return line.shop == "ＡＴＭ手数料"; });
        if (c.lines == 1) {
            EXPECT_EQ(atm, view.lines.end());
            continue;
        }
        ASSERT_NE(atm, view.lines.end());
        ASSERT_TRUE(atm->suggestion);
        EXPECT_EQ(atm->suggestion->kind, c.kind);
        EXPECT_EQ(atm->suggestion->account, c.account);
    }
}

TEST_F(Triage, RuleByHandFromTheSheetAppendsUnderTheManualCommentLine) {
    h->dialogs.rule_answers.push_back(ShopRule{"消耗品費", "ヤマダ電機"});
    h->commands.set_account_for_row(1);
    ASSERT_EQ(h->dialogs.rule_requests.size(), 1u);
    const auto& request = h->dialogs.rule_requests[0];
    EXPECT_EQ(request.shop, "ヤマダ電機 新宿店");
    EXPECT_EQ(request.account, "消耗品費");  // the proposal comes first
    // The live check as the dialog showed it before the approval.
    ASSERT_EQ(h->dialogs.rule_checks.size(), 1u);
    EXPECT_EQ(h->dialogs.rule_checks[0].count_text(),
              "3行 (1店舗) が分類されます (全データセットで 3行)");
    EXPECT_TRUE(h->dialogs.rule_checks[0].report.warnings().empty());

    EXPECT_TRUE(std::regex_search(slurp(dir / "kamoku.txt"),
                                  std::regex("# --- 手動追加 \\([-0-9: ]{16}\\) ---\n"
                                             "\\[消耗品費=ヤマダ電機\\]\n$")));
    EXPECT_EQ(h->app.status().text, "✓ 「ヤマダ電機」を消耗品費に追加しました");
    EXPECT_EQ(h->app.sheet().classified, 5u);
}

TEST_F(Triage, RuleDialogCountsUnclassifiedRowsInEveryDatasetButTheBuiltViews) {
    put_dataset(h->app, "明細C", {"摘要"}, {{"ヤマダ電機 渋谷店"}, {"ヤマダ電機 新宿店"}});
    // A view the program builds repeats other datasets' rows.
    put_dataset(h->app, "_統合ビュー", {"摘要"}, {{"ヤマダ電機 新宿店"}, {"ヤマダ電機 渋谷店"}});
    h->state().current_dataset = "明細A";
    auto session = h->app.start_triage();
    const auto view = h->app.triage_view(*session);
    const auto check = h->app.check_fragment(*session, view, "消耗品費", "ヤマダ電機");
    EXPECT_EQ(check.report.rows, 3u);
    EXPECT_EQ(check.all_rows, 5u);
    EXPECT_EQ(check.count_text(), "3行 (1店舗) が分類されます (全データセットで 5行)");

    // Once a rule covers the Shibuya branch, the session counts it no more.
    h->dialogs.rule_answers.push_back(ShopRule{"消耗品費", "渋谷店"});
    h->commands.set_account_for_row(1);
    const auto after = h->app.triage_view(*session);
    EXPECT_EQ(h->app.check_fragment(*session, after, "消耗品費", "ヤマダ電機").all_rows, 4u);
}

TEST_F(Triage, CancelledRuleDialogWritesNothing) {
    open_panel();
    h->dialogs.rule_answers.push_back(std::nullopt);
    h->dialogs.triage_actions.set_account("ＡＴＭ手数料");
    EXPECT_EQ(h->dialogs.rule_requests.size(), 1u);
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
}

TEST_F(Triage, FragmentThatStealsAnotherAccountsShopsIsWarnedAbout) {
    open_panel();
    h->dialogs.rule_answers.push_back(std::nullopt);
    h->dialogs.triage_actions.set_account("ヤマダ電機 新宿店");
    auto session = h->app.start_triage();
    auto view = h->app.triage_view(*session);
    auto check = h->app.check_fragment(*session, view, "雑費", "ATM");
    // The count is exact, as the rule would be: ＡＴＭ手数料 does not hold ATM. The
    // pattern of 支払手数料 and the classified row of that name are one name.
    EXPECT_EQ(check.report.rows, 0u);
    ASSERT_EQ(check.report.warnings().size(), 1u);
    EXPECT_EQ(check.report.warnings()[0],
              "この断片は他の科目の店舗にも一致します: ATM手数料 (支払手数料)");
    EXPECT_TRUE(check.refusal.empty());

    auto short_one = h->app.check_fragment(*session, view, "雑費", "ヤ");
    EXPECT_EQ(short_one.report.rows, 3u);
    EXPECT_TRUE(short_one.report.too_short);
    EXPECT_EQ(h->app.check_fragment(*session, view, "雑=費", "ヤマダ").refusal,
              "科目に「=」が含まれています");
}

TEST_F(Triage, RefusedPairIsNeverWritten) {
    h->dialogs.rule_answers.push_back(ShopRule{"食費", "ヤマダ]"});
    h->commands.set_account_for_row(1);
    ASSERT_FALSE(h->dialogs.messages.empty());
    EXPECT_EQ(h->dialogs.messages.back().kind, MessageKind::warning);
    EXPECT_EQ(h->dialogs.messages.back().text, "店名の末尾に「]」があります");
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
}

TEST_F(Triage, RowWithoutAShopNameOpensNoDialog) {
    h->commands.set_account_for_row(7);
    EXPECT_TRUE(h->dialogs.rule_requests.empty());
    EXPECT_EQ(h->dialogs.messages.back().text, "この行には店名がありません");
}

TEST_F(Triage, AccountPickerOffersRuleBookThenSymbolFileAccounts) {
    auto choices = h->app.account_choices();
    ASSERT_GE(choices.size(), 4u);
    EXPECT_EQ(choices[0], (AccountChoice{"支払手数料", "💸 支払手数料"}));
    EXPECT_EQ(choices[1], (AccountChoice{"食費", "🍴 食費"}));
    EXPECT_EQ(choices[2], (AccountChoice{"消耗品費", "🖊 消耗品費"}));
    EXPECT_EQ(choices[3], (AccountChoice{"研究資料費", "📖 研究資料費"}));
    for (const auto& choice : choices) EXPECT_NE(choice.name, "未分類");
    EXPECT_EQ(choices.size(), 3u + 36u - 3u);  // the built-in table less 未分類 and repeats
}

TEST_F(Triage, LearnRefusesWarnedFragmentsUnlessForced) {
    auto refused = h->app.learn_rules("雑費", {"コンビニ", "ATM"}, false);
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.message);
    EXPECT_EQ(refused.message->text,
              "kamoku.txtに追加しませんでした:\n"
              "ATM: この断片は他の科目の店舗にも一致します: ATM手数料 (支払手数料)");
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);

    auto forced = h->app.learn_rules("雑費", {"コンビニ", "ATM"}, true);
    EXPECT_TRUE(forced.ok);
    EXPECT_TRUE(slurp(dir / "kamoku.txt").ends_with(") ---\n[雑費=コンビニ:ATM]\n"));

    auto grammar = h->app.learn_rules("雑費", {"a]"}, true);
    EXPECT_FALSE(grammar.ok);
}

}  // namespace
