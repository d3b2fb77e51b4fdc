// The "未分類を整理" panel, the rule dialog and their wiring into the main window.
#include "app/gui/triage_panel.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/gui/main_window.hpp"
#include "app/gui/qt_dialogs.hpp"
#include "app/gui/sheet_model.hpp"
#include "app/gui/sheet_view.hpp"
#include "app/gui/shop_rule_dialog.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

using testing::AppHarness;
using testing::TempDir;

std::string text_of(const QLabel* label) { return label->text().toStdString(); }
std::string cell(QTableWidget* table, int row, int column) {
    return table->item(row, column)->text().toStdString();
}

class TriagePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("kamoku.txt", "[支払手数料=ATM手数料]\n[消耗品費=ヤマダ電機 池袋店]\n");
        harness = std::make_unique<AppHarness>(dir.path());
        harness->commands.start_up();
        window = std::make_unique<MainWindow>(harness->commands);
        testing::put_dataset(harness->app, "明細", {"日付", "摘要", "支払金額"},
                             {{"4/1", "ＡＴＭ手数料", "220"},
                              {"4/2", "ヤマダ電機 新宿店", "1,000"},
                              {"4/3", "ATM手数料", "110"},
                              {"4/4", "ヤマダ電機 新宿店", "2,500"},
                              {"4/5", "タリーズ", "480"}});
        harness->app.render_table();
    }
    void TearDown() override {
        window.reset();
        harness.reset();
    }

    /// The panel as the toolbar button opens it, built over the scripted actions.
    TriagePanel* open_panel() {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "未分類を整理") button->click();
        EXPECT_EQ(harness->dialogs.triage_panels_shown, 1);
        auto* panel = new TriagePanel(harness->dialogs.triage_actions, window.get());
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->show();
        return panel;
    }

    TempDir dir;
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<MainWindow> window;
};

TEST_F(TriagePanelTest, ToolbarButtonStandsAfterTheAiButton) {
    QWidget* bar = window->findChild<QWidget*>("ai_toolbar");
    ASSERT_TRUE(bar);
    std::vector<std::string> buttons;
    for (int i = 0; i < bar->layout()->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(bar->layout()->itemAt(i)->widget()))
            buttons.push_back(button->text().toStdString());
    EXPECT_EQ(buttons, (std::vector<std::string>{"未分類をAI分類", "未分類を整理"}));
}

TEST_F(TriagePanelTest, ShowsLinesCounterAndProposalsWithoutBlockingTheWindow) {
    TriagePanel* panel = open_panel();
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->windowTitle().toStdString(), "未分類を整理 - 明細");
    EXPECT_EQ(text_of(panel->counter_label()), "残り 3件 / 4行");
    QTableWidget* table = panel->table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(cell(table, 0, 0), "ヤマダ電機 新宿店");
    EXPECT_EQ(cell(table, 0, 1), "2");
    EXPECT_EQ(cell(table, 0, 2), "3,500");
    EXPECT_EQ(cell(table, 0, 3), "消耗品費");
    EXPECT_EQ(cell(table, 0, 4), "類似: ヤマダ電機 池袋店 → 消耗品費 (57%)");
    EXPECT_EQ(cell(table, 1, 4), "表記ゆれ: ATM手数料");
    EXPECT_EQ(cell(table, 2, 0), "タリーズ");
    EXPECT_EQ(cell(table, 2, 3), "");
}

TEST_F(TriagePanelTest, SelectingALineSelectsTheShopsRowsInTheSheet) {
    TriagePanel* panel = open_panel();
    panel->table()->selectRow(0);
    QModelIndexList rows = window->sheet_view()->selectionModel()->selectedRows();
    std::vector<int> selected;
    for (const QModelIndex& index : rows) selected.push_back(index.row());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
}

TEST_F(TriagePanelTest, CounterDropsAtOnceWhenARuleIsAdded) {
    TriagePanel* panel = open_panel();
    panel->table()->selectRow(1);
    harness->dialogs.rule_answers.push_back(ShopRule{"支払手数料", "ＡＴＭ"});
    panel->set_account_button()->click();
    ASSERT_EQ(harness->dialogs.rule_requests.size(), 1u);
    EXPECT_EQ(harness->dialogs.rule_requests[0].shop, "ＡＴＭ手数料");
    EXPECT_EQ(text_of(panel->counter_label()), "残り 2件 / 3行");
    EXPECT_EQ(panel->table()->rowCount(), 2);
}

TEST_F(TriagePanelTest, SheetMenuOpensTheRuleDialogForTheRowsShop) {
    harness->dialogs.rule_answers.push_back(std::nullopt);
    std::vector<std::string> entries;
    QTimer::singleShot(50, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) entries.push_back(action->text().toStdString());
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    window->show();
    SheetView* view = window->sheet_view();
    const QRect cell_rect = view->visualRect(window->sheet_model()->index(4, 1));
    emit view->customContextMenuRequested(cell_rect.center());
    EXPECT_EQ(entries, (std::vector<std::string>{"この店舗の科目を設定…"}));
    ASSERT_EQ(harness->dialogs.rule_requests.size(), 1u);
    EXPECT_EQ(harness->dialogs.rule_requests[0].shop, "タリーズ");
}

TEST_F(TriagePanelTest, RuleDialogChecksAsTheUserTypes) {
    auto session = harness->app.start_triage();
    const TriageView view = harness->app.triage_view(*session);
    ShopRuleRequest request;
    request.shop = "ヤマダ電機 新宿店";
    request.account = "消耗品費";
    request.accounts = harness->app.account_choices();
    request.check = [&](const std::string& account, const std::string& fragment) {
        return harness->app.check_fragment(*session, view, account, fragment);
    };
    ShopRuleDialog dialog(request, window.get());
    EXPECT_EQ(dialog.fragment_edit()->text().toStdString(), "ヤマダ電機 新宿店");
    EXPECT_EQ(dialog.account_combo()->currentText().toStdString(), "🖊 消耗品費");
    EXPECT_EQ(dialog.rule().account, "消耗品費");
    EXPECT_EQ(text_of(dialog.count_label()), "2行 (1店舗) が分類されます (全データセットで 2行)");
    EXPECT_TRUE(text_of(dialog.warning_label()).empty());
    EXPECT_TRUE(dialog.approve_button()->isEnabled());

    dialog.fragment_edit()->setText("ATM");
    EXPECT_EQ(text_of(dialog.count_label()), "0行 (0店舗) が分類されます (全データセットで 0行)");
    EXPECT_EQ(text_of(dialog.warning_label()),
              "⚠ この断片は他の科目の店舗にも一致します: ATM手数料 (支払手数料)");
    EXPECT_TRUE(dialog.approve_button()->isEnabled());

    dialog.fragment_edit()->setText("ヤ");
    EXPECT_NE(text_of(dialog.warning_label()).find("断片が2文字未満です"), std::string::npos);

    dialog.account_combo()->setEditText("新=科目");
    EXPECT_EQ(dialog.rule().account, "新=科目");
    EXPECT_FALSE(dialog.approve_button()->isEnabled());
    EXPECT_NE(text_of(dialog.warning_label()).find("追加できません: 科目に「=」が含まれています"),
              std::string::npos);
}

TEST_F(TriagePanelTest, ReviewButtonWantsProposals) {
    TriagePanel* panel = open_panel();
    EXPECT_TRUE(panel->review_button()->isEnabled());
    // Rules for both shops that have proposals leave タリーズ alone, without one.
    harness->dialogs.rule_answers.push_back(ShopRule{"消耗品費", "ヤマダ電機"});
    panel->table()->selectRow(0);
    panel->set_account_button()->click();
    harness->dialogs.rule_answers.push_back(ShopRule{"支払手数料", "ＡＴＭ手数料"});
    panel->table()->selectRow(0);
    panel->set_account_button()->click();
    ASSERT_EQ(panel->table()->rowCount(), 1);
    EXPECT_EQ(cell(panel->table(), 0, 0), "タリーズ");
    EXPECT_FALSE(panel->review_button()->isEnabled());
    EXPECT_TRUE(panel->set_account_button()->isEnabled());
}

TEST_F(TriagePanelTest, PanelDocksBesideTheSheetAndMayFloat) {
    QtDialogs dialogs;
    dialogs.set_main_window(window.get());
    window->show();
    auto session = harness->app.start_triage();
    TriagePanelActions actions;
    actions.refresh = [&] { return harness->app.triage_view(*session); };
    dialogs.show_triage_panel(actions);
    auto* dock = window->findChild<QDockWidget*>("triage_dock");
    ASSERT_TRUE(dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_TRUE(dock->features().testFlag(QDockWidget::DockWidgetFloatable));
    EXPECT_EQ(dock->windowTitle().toStdString(), "未分類を整理 - 明細");
    auto* panel = qobject_cast<TriagePanel*>(dock->widget());
    ASSERT_TRUE(panel);
    // Beside the sheet, not over it.
    EXPECT_FALSE(dock->geometry().intersects(window->centralWidget()->geometry()));

    // A second opening takes the first one's place.
    dialogs.show_triage_panel(actions);
    EXPECT_EQ(window->findChildren<QDockWidget*>("triage_dock").size(), 1);
    EXPECT_NE(dock->widget(), panel);
    qobject_cast<TriagePanel*>(dock->widget())->close_button()->click();
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(TriagePanelTest, RuleDialogStaysQuietUntilTheUserActsAndRefusesWithAGreyButton) {
    auto session = harness->app.start_triage();
    const TriageView view = harness->app.triage_view(*session);
    ShopRuleRequest request;
    request.shop = "タリーズ";  // no proposal: the account starts empty
    request.accounts = harness->app.account_choices();
    request.check = [&](const std::string& account, const std::string& fragment) {
        return harness->app.check_fragment(*session, view, account, fragment);
    };
    ShopRuleDialog dialog(request, window.get());
    EXPECT_TRUE(text_of(dialog.warning_label()).empty());
    EXPECT_FALSE(dialog.approve_button()->isEnabled());
    EXPECT_EQ(text_of(dialog.count_label()), "1行 (1店舗) が分類されます (全データセットで 1行)");

    dialog.fragment_edit()->setText("タリー");
    EXPECT_EQ(text_of(dialog.warning_label()), "追加できません: 科目が空です");
    EXPECT_FALSE(dialog.approve_button()->isEnabled());
    dialog.account_combo()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.approve_button()->isEnabled());
    EXPECT_TRUE(text_of(dialog.warning_label()).empty());
    // Disabled coloured buttons are drawn grey.
    EXPECT_NE(dialog.approve_button()->styleSheet().indexOf(":disabled"), -1);
}

}  // namespace
}  // namespace moricca::app::gui
