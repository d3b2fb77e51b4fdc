#include "app/gui/main_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>

#include "app/about.hpp"
#include "app/gui/sheet_model.hpp"
#include "app/gui/sheet_view.hpp"
#include "app/gui/shortcuts_dialog.hpp"
#include "app/gui/window_geometry.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

using testing::AppHarness;
using testing::TempDir;
using Names = std::vector<std::string>;

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<std::string> texts(const QList<QAction*>& actions) {
    std::vector<std::string> out;
    for (QAction* action : actions)
        if (!action->isSeparator()) out.push_back(action->text().toStdString());
    return out;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<AppHarness>(dir.path());
        window = std::make_unique<MainWindow>(commands());
    }
    void TearDown() override {
        window.reset();
        harness.reset();
    }

    Moricca& app() { return harness->app; }
    Commands& commands() { return harness->commands; }
    testing::ScriptedDialogs& dialogs() { return harness->dialogs; }
    SheetModel& model() { return *window->sheet_model(); }

    /// Puts a dataset into the store, makes it current and redraws.
    void show_dataset(const std::string& name, std::vector<std::string> headers,
                      const std::vector<std::vector<std::string>>& rows) {
        datasets::Dataset record;
        record.headers = std::move(headers);
        record.data = statements::Table(rows);
        testing::AppAccess::state(app()).datasets.put(name, std::move(record));
        testing::AppAccess::state(app()).current_dataset = name;
        app().render_table();
    }

    std::string heading(int column) {
        return model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    }
    std::string cell(int row, int column) {
        return model().data(model().index(row, column), Qt::DisplayRole).toString().toStdString();
    }
    std::vector<std::string> headings() {
        std::vector<std::string> out;
        for (int c = 0; c < model().columnCount(); ++c) out.push_back(heading(c));
        return out;
    }

    /// A drag entering `target` and dropped there. Qt hands the drop only to a widget
    /// that accepted the drag's entry, as in a real drag from the desktop.
    void drop_on(QWidget* target, QMimeData* mime) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        settle();
    }

    TempDir dir;
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, MenuBarHoldsTheMenusAndTheTwoCommandsOnTheBar) {
    QList<QAction*> bar = window->menuBar()->actions();
    EXPECT_EQ(texts(bar), (Names{"ファイル", "インポート", "エクスポート", "読み込み", "科目整頓",
                                 "編集", "集計", "AI", "表示", "ヘルプ"}));
    ASSERT_EQ(bar.size(), 10);
    ASSERT_NE(bar[0]->menu(), nullptr);
    EXPECT_EQ(texts(bar[0]->menu()->actions()), (Names{"プロジェクトを開く", "プロジェクトを保存",
                                                       "最近使ったプロジェクト", "終了"}));
    ASSERT_NE(bar[1]->menu(), nullptr);
    EXPECT_EQ(texts(bar[1]->menu()->actions()),
              (Names{"CSVファイルをインポート", "CSVファイルを指定してインポート…"}));
    ASSERT_NE(bar[2]->menu(), nullptr);
    EXPECT_EQ(texts(bar[2]->menu()->actions()),
              (Names{"選択列のCSVエクスポート", "現在のシートをエクスポート",
                     "科目別集計のエクスポート", "仕訳データのエクスポート…"}));
    EXPECT_EQ(bar[3]->menu(), nullptr);
    EXPECT_EQ(bar[4]->menu(), nullptr);
    ASSERT_NE(bar[5]->menu(), nullptr);
    EXPECT_EQ(texts(bar[5]->menu()->actions()), (Names{"元に戻す", "やり直す"}));
    ASSERT_NE(bar[6]->menu(), nullptr);
    EXPECT_EQ(texts(bar[6]->menu()->actions()), (Names{"科目別集計を表示", "年間集計…"}));
    ASSERT_NE(bar[8]->menu(), nullptr);
    EXPECT_EQ(texts(bar[8]->menu()->actions()), (Names{"未分類のみ表示", "列幅を内容に合わせる"}));
    ASSERT_NE(bar[9]->menu(), nullptr);
    EXPECT_EQ(
        texts(bar[9]->menu()->actions()),
        (Names{"キーボードショートカット", "定義ファイルのフォルダを開く", "Moriccaについて"}));
    for (int i : {0, 1, 2, 5, 6}) EXPECT_FALSE(bar[i]->menu()->isTearOffEnabled());
}

// The table is read from the menus, so a shortcut added anywhere shows up in it.
TEST_F(MainWindowTest, ShortcutTableListsEveryShortcutOfTheMenus) {
    std::map<std::string, std::string> table;
    for (const ShortcutRow& row : shortcut_rows(window->menuBar()))
        table[row.command.toStdString()] = row.keys.toStdString();
    EXPECT_EQ(table["ファイル > プロジェクトを開く"], "Ctrl+O");
    EXPECT_EQ(table["ファイル > 終了"], "Ctrl+Q");
    EXPECT_EQ(table["エクスポート > 現在のシートをエクスポート"], "Ctrl+E");
    EXPECT_EQ(table["読み込み"], "F5");
    EXPECT_EQ(table["シート > セルの編集を確定"], "Enter");

    QAction* extra = window->menuBar()->actions()[6]->menu()->addAction("試し");
    extra->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    bool listed = false;
    for (const ShortcutRow& row : shortcut_rows(window->menuBar()))
        listed = listed || (row.command == "集計 > 試し" && row.keys == "Ctrl+T");
    EXPECT_TRUE(listed);
}

TEST_F(MainWindowTest, AboutBoxShowsTheCoreText) {
    QMenu* help = window->menuBar()->findChild<QMenu*>("help_menu");
    ASSERT_NE(help, nullptr);
    help->actions().at(2)->trigger();
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].title, "Moriccaについて");
    EXPECT_EQ(dialogs().messages[0].text, about_text());
}

TEST_F(MainWindowTest, EverydayCommandsHaveTheirShortcutsInTheMenus) {
    std::map<std::string, std::string> shortcuts;
    for (QAction* menu : window->menuBar()->actions()) {
        QList<QAction*> actions = menu->menu() ? menu->menu()->actions() : QList<QAction*>{menu};
        for (QAction* action : actions)
            if (!action->shortcut().isEmpty())
                shortcuts[action->text().toStdString()] =
                    action->shortcut().toString(QKeySequence::PortableText).toStdString();
    }
    EXPECT_EQ(shortcuts["プロジェクトを開く"], "Ctrl+O");
    EXPECT_EQ(shortcuts["プロジェクトを保存"], "Ctrl+S");
    EXPECT_EQ(shortcuts["CSVファイルをインポート"], "Ctrl+I");
    EXPECT_EQ(shortcuts["読み込み"], "F5");
    EXPECT_EQ(shortcuts["終了"], "Ctrl+Q");
}

TEST_F(MainWindowTest, ClosingWithUnsavedWorkAsksAndCancelKeepsTheWindow) {
    commands().load_csv_file(dir.write("a.csv", "日付,利用店名\n4/1,店\n"));
    window->show();
    dialogs().save_change_answers.push_back(SaveChoice::cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    dialogs().save_change_answers.push_back(SaveChoice::discard);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs().questions.size(), 2u);
}

TEST_F(MainWindowTest, RecentProjectsMenuListsNewestFirst) {
    app().set_recent_projects({dir / "b.moricca", dir / "a.moricca"});
    Names entries = texts(window->recent_menu()->actions());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].starts_with("&1 b.moricca")) << entries[0];
    EXPECT_TRUE(entries[1].starts_with("&2 a.moricca")) << entries[1];
    app().set_recent_projects({});
    EXPECT_EQ(texts(window->recent_menu()->actions()), (Names{"(なし)"}));
}

TEST_F(MainWindowTest, CutStatusTextIsItsTooltipAndColumnBoxesExplainThemselves) {
    window->resize(600, 500);
    window->show();
    settle();
    app().set_status(std::string(200, 'x'));
    EXPECT_EQ(window->status_label()->toolTip().toStdString(), std::string(200, 'x'));
    app().set_status("短い");
    EXPECT_TRUE(window->status_label()->toolTip().isEmpty());

    show_dataset("d", {"a", "b"}, {{"1", "2"}});
    for (QCheckBox* box : window->column_checkboxes())
        EXPECT_EQ(box->toolTip().toStdString(),
                  "チェックした列を「選択列のCSVエクスポート」に書き出します");
}

TEST_F(MainWindowTest, ToolbarsCarryTheirLabelsButtonsAndSelectors) {
    Names buttons;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        buttons.push_back(button->text().toStdString());
    EXPECT_EQ(buttons,
              (Names{"名前変更", "削除", "整頓", "全て表示", "未分類をAI分類", "未分類を整理"}));

    Names labels;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label != window->status_label()) labels.push_back(label->text().toStdString());
    EXPECT_EQ(labels, (Names{"データセット:", "AIモデル:", "列選択:"}));

    EXPECT_EQ(window->windowTitle().toStdString(), "Moricca");
    EXPECT_EQ(window->dataset_combo()->count(), 0);
    EXPECT_FALSE(window->dataset_combo()->isEditable());
    EXPECT_FALSE(window->model_combo()->isEditable());
}

TEST_F(MainWindowTest, ModelSelectorOffersTheModelsWithNothingChosen) {
    QComboBox* combo = window->model_combo();
    Names items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    EXPECT_EQ(items, AI_MODELS);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(app().state().ai_model, "");

    combo->setCurrentIndex(2);
    EXPECT_EQ(app().state().ai_model, "gpt-5-nano");
}

TEST_F(MainWindowTest, LocalModelOfTheKeyFileFollowsTheBuiltInModels) {
    dir.write("key.txt", "LOCAL_API_BASE=http://127.0.0.1:11434/v1\nLOCAL_MODEL=qwen2.5:7b\n");
    commands().start_up();
    QComboBox* combo = window->model_combo();
    Names items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    Names expected = AI_MODELS;
    expected.push_back("ローカル: qwen2.5:7b");
    EXPECT_EQ(items, expected);
    EXPECT_EQ(combo->currentIndex(), -1);

    combo->setCurrentIndex(3);
    EXPECT_EQ(app().state().ai_model, "ローカル: qwen2.5:7b");
    // A new list keeps the choice while it is offered, and drops it when it is not.
    app().set_local_model("http://127.0.0.1:11434/v1", "qwen2.5:7b");
    EXPECT_EQ(combo->currentText().toStdString(), "ローカル: qwen2.5:7b");
    app().set_local_model("", "");
    EXPECT_EQ(combo->count(), static_cast<int>(AI_MODELS.size()));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(app().state().ai_model, "");
}

TEST_F(MainWindowTest, StatusLineShowsTextAndColourOfTheApplication) {
    QLabel* status = window->status_label();
    EXPECT_EQ(status->text().toStdString(), app().status().text);
    EXPECT_EQ(status->palette().color(QPalette::Window), QColor("#fff3cd"));
    EXPECT_EQ(status->textFormat(), Qt::PlainText);

    app().set_status("<b>失敗</b>", moricca::app::StatusKind::error);
    EXPECT_EQ(status->text().toStdString(), "<b>失敗</b>");
    EXPECT_EQ(status->palette().color(QPalette::Window), QColor("#f8d7da"));
    // Text alone keeps the colour.
    app().set_status("次");
    EXPECT_EQ(status->text().toStdString(), "次");
    EXPECT_EQ(status->palette().color(QPalette::Window), QColor("#f8d7da"));
}

TEST_F(MainWindowTest, TitleFollowsTheApplication) {
    ASSERT_TRUE(app().save_project_as(dir / "2024.moricca"));
    EXPECT_EQ(window->windowTitle().toStdString(), "Moricca - 2024.moricca");
}

// The offscreen screen is smaller than 1200 x 800, so the window is fitted into it.
TEST_F(MainWindowTest, PlacedOnTheScreenAsThePlacementRuleSays) {
    window->place_on_screen();
    QScreen* screen = QGuiApplication::primaryScreen();
    auto rect_of = [](const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; };
    ScreenRect expected =
        placed_window(rect_of(screen->geometry()), rect_of(screen->availableGeometry()));
    EXPECT_EQ(window->size(), QSize(expected.width, expected.height));
    EXPECT_EQ(window->pos(), QPoint(expected.x, expected.y));
    EXPECT_LE(window->width(), screen->availableGeometry().width());
}

TEST_F(MainWindowTest, SheetShowsComputedAccountColumnRowNumbersAndZebra) {
    dir.write("kamoku.txt", "[通信費=Amazon]\n");
    commands().start_up();
    show_dataset("card", {"日付", "摘要", "金額"},
                 {{"2024/01/01", "Amazon Web Services", "1200"},
                  {"2024/01/02", "謎の店", "300", "余分"},
                  {"2024/01/03"}});

    EXPECT_EQ(headings(), (Names{"科目", "日付", "摘要", "金額"}));
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(cell(0, 0), app()._format_kamoku_with_symbol("通信費"));
    EXPECT_NE(cell(0, 0), "通信費");  // drawn with its symbol
    EXPECT_EQ(cell(1, 0), "未分類");
    EXPECT_EQ(cell(0, 2), "Amazon Web Services");
    // More cells than columns: the extra cell is not shown; a short row shows blanks.
    EXPECT_EQ(cell(1, 3), "300");
    EXPECT_EQ(cell(2, 1), "2024/01/03");
    EXPECT_EQ(cell(2, 2), "");
    EXPECT_EQ(cell(2, 3), "");

    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model().headerData(row, Qt::Vertical, Qt::DisplayRole).toString().toStdString(),
                  std::to_string(row + 1));
        QColor expected(row % 2 == 0 ? "#e6f3ff" : "white");
        EXPECT_EQ(model().data(model().index(row, 1), Qt::BackgroundRole).value<QBrush>().color(),
                  expected)
            << "row " << row;
    }
    EXPECT_EQ(window->status_label()->text().toStdString(), "「card」を表示中 (3行, 1行分類済み)");
}

TEST_F(MainWindowTest, LinesAboveTheHeadingAreTheSheetsTooltip) {
    show_dataset("plain", {"日付", "摘要"}, {{"2024/05/01", "東西電力"}});
    EXPECT_FALSE(model().data(model().index(0, 1), Qt::ToolTipRole).isValid());

    show_dataset("bank", {"日付", "摘要"}, {{"2024/05/01", "東西電力"}});
    using Json = nlohmann::ordered_json;
    testing::AppAccess::state(app()).datasets.find("bank")->extra["preamble"] =
        Json::array({Json::array({"照会口座", "普通預金 1234567"}),
                     Json::array({"照会期間", "2024/05/01-2024/05/31"})});
    app().render_table();
    const std::string expected = "照会口座,普通預金 1234567\n照会期間,2024/05/01-2024/05/31";
    EXPECT_EQ(model().data(model().index(0, 1), Qt::ToolTipRole).toString().toStdString(),
              expected);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString().toStdString(),
              expected);
}

TEST_F(MainWindowTest, HeadingsCarryTheSortMarker) {
    testing::AppAccess::state(app()).sort_column_index = 2;
    testing::AppAccess::state(app()).sort_order = "desc";
    show_dataset("a", {"日付", "摘要", "金額"}, {{"1", "2", "3"}});
    EXPECT_EQ(headings(), (Names{"科目", "日付", "摘要 ▼", "金額"}));

    testing::AppAccess::state(app()).sort_column_index = 0;
    testing::AppAccess::state(app()).sort_order = "asc";
    app().render_table();
    EXPECT_EQ(headings(), (Names{"科目 ▲", "日付", "摘要", "金額"}));
}

TEST_F(MainWindowTest, OwnAccountColumnIsShownInPlaceWithItsSymbol) {
    show_dataset("own", {"日付", "金額", "科目"}, {{"1", "2", "食費"}, {"3", "4"}});
    EXPECT_EQ(headings(), (Names{"日付", "金額", "科目"}));
    EXPECT_EQ(cell(0, 2), app()._format_kamoku_with_symbol("食費"));
    EXPECT_EQ(cell(1, 2), app()._format_kamoku_with_symbol(""));
    EXPECT_EQ(cell(1, 0), "3");
}

TEST_F(MainWindowTest, SheetGeometryFollowsTheTableStyle) {
    window->show();
    show_dataset("a", {"日付", "摘要"}, {{"1", "2"}, {"3", "4"}});
    settle();
    SheetView* view = window->sheet_view();
    EXPECT_EQ(view->columnWidth(0), 120);
    EXPECT_EQ(view->horizontalHeader()->minimumSectionSize(), 80);
    EXPECT_EQ(view->rowHeight(0), 30);
    EXPECT_GE(view->verticalHeader()->width(), 50);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(MainWindowTest, ColumnCheckBoxesAreRebuiltAllOnAtEveryRedraw) {
    show_dataset("a", {"日付", "A&B"}, {{"1", "2"}});
    const auto& boxes = window->column_checkboxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]->text().toStdString(), "科目");
    EXPECT_EQ(boxes[1]->text().toStdString(), "日付");
    EXPECT_EQ(boxes[2]->text().toStdString(), "A&&B");  // an ampersand, not a shortcut
    for (QCheckBox* box : boxes) EXPECT_TRUE(box->isChecked());
    for (QCheckBox* box : boxes) EXPECT_EQ(box->font().pointSize(), 8);

    window->column_checkboxes()[1]->setChecked(false);
    EXPECT_EQ(app().state().column_checkboxes, (std::vector<bool>{true, false, true}));

    app().render_table();
    ASSERT_EQ(window->column_checkboxes().size(), 3u);
    for (QCheckBox* box : window->column_checkboxes()) EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(app().state().column_checkboxes, (std::vector<bool>{true, true, true}));

    app().clear_table();
    EXPECT_TRUE(window->column_checkboxes().empty());
    EXPECT_EQ(window->findChild<QWidget*>("checkbox_frame")->findChildren<QCheckBox*>().size(), 0);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(model().columnCount(), 0);
}

TEST_F(MainWindowTest, DatasetSelectorFollowsTheStoreAndSelectingShowsTheDataset) {
    dir.write("a.csv", "日付,摘要\n1,x\n");
    dir.write("b.csv", "日付,摘要\n2,y\n3,z\n");
    commands().load_csv_file(dir / "a.csv");
    commands().load_csv_file(dir / "b.csv");
    QComboBox* combo = window->dataset_combo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "a");
    EXPECT_EQ(combo->currentText().toStdString(), "b");

    testing::AppAccess::state(app()).sort_column_index = 1;
    emit combo->activated(0);
    EXPECT_EQ(app().state().current_dataset, "a");
    EXPECT_EQ(app().state().sort_column_index, -1);
    EXPECT_EQ(model().rowCount(), 1);
    EXPECT_EQ(window->status_label()->text().toStdString(), "「a」を表示中");
}

TEST_F(MainWindowTest, DropOnTheSheetImportsCsvFilesInOrderAndSkipsOthers) {
    std::filesystem::create_directory(dir / "my docs");
    auto a = dir.write("a.csv", "日付,摘要\n1,x\n");
    auto b = dir.write("my docs/b.CSV", "日付,摘要\n2,y\n");
    auto notes = dir.write("notes.txt", "日付,摘要\n3,z\n");
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(q(a.string())), QUrl::fromLocalFile(q(b.string())),
                   QUrl::fromLocalFile(q(notes.string())), QUrl("https://example.com/c.csv")});
    drop_on(window->sheet_view()->viewport(), mime);
    delete mime;

    EXPECT_EQ(app().state().datasets.names(), (Names{"a", "b"}));
    EXPECT_EQ(app().state().current_dataset, "b");
    EXPECT_EQ(window->dataset_combo()->currentText().toStdString(), "b");
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(MainWindowTest, DropOfPlainTextPathsUsesTheListSyntax) {
    std::filesystem::create_directory(dir / "my docs");
    auto a = dir.write("my docs/a.Csv", "日付,摘要\n1,x\n");
    auto notes = dir.write("notes.txt", "x\n");
    QMimeData mime;
    mime.setText(q("{" + a.string() + "} " + notes.string()));
    drop_on(window->sheet_view()->viewport(), &mime);
    EXPECT_EQ(app().state().datasets.names(), (Names{"a"}));
}

TEST_F(MainWindowTest, DropOnAHeadingCountsAsOnTheSheet) {
    auto a = dir.write("a.csv", "日付,摘要\n1,x\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(a.string()))});
    drop_on(window->sheet_view()->horizontalHeader()->viewport(), &mime);
    EXPECT_EQ(app().state().datasets.names(), (Names{"a"}));
}

TEST_F(MainWindowTest, DropWithoutCsvChangesNothing) {
    auto notes = dir.write("notes.txt", "x\n");
    std::string status_before = app().status().text;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(notes.string()))});
    drop_on(window->sheet_view()->viewport(), &mime);
    EXPECT_TRUE(app().state().datasets.empty());
    EXPECT_EQ(app().status().text, status_before);
}

TEST_F(MainWindowTest, OnlyTheSheetTakesDrops) {
    auto a = dir.write("a.csv", "日付,摘要\n1,x\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(q(a.string()))});
    drop_on(window.get(), &mime);
    drop_on(window->centralWidget(), &mime);
    drop_on(window->status_label(), &mime);
    EXPECT_TRUE(app().state().datasets.empty());

    SheetView* view = window->sheet_view();
    std::vector<QWidget*> sheet_parts = {view, view->viewport(),
                                         view->horizontalHeader()->viewport(),
                                         view->verticalHeader()->viewport()};
    EXPECT_FALSE(window->acceptDrops());
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        bool part_of_sheet =
            std::find(sheet_parts.begin(), sheet_parts.end(), widget) != sheet_parts.end();
        if (!part_of_sheet) {
            EXPECT_FALSE(widget->acceptDrops())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    }
}

TEST(DroppedCsvPaths, TakesLocalCsvUrlsOrElseTheTextPayload) {
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile("/x/a.csv"), QUrl::fromLocalFile("/x/b.txt"),
                  QUrl::fromLocalFile("/x/明細.CSV"), QUrl("ftp://h/c.csv")});
    EXPECT_EQ(dropped_csv_paths(urls), (QStringList{"/x/a.csv", "/x/明細.CSV"}));

    QMimeData text;
    text.setText("{/my docs/a.csv} /b.txt /c.csv");
    EXPECT_EQ(dropped_csv_paths(text), (QStringList{"/my docs/a.csv", "/c.csv"}));

    QMimeData nothing;
    EXPECT_TRUE(dropped_csv_paths(nothing).isEmpty());
}

// With nothing loaded, each toolbar button and the tidy-up entry reach their own
// command, which refuses with its own box.
TEST_F(MainWindowTest, DatasetButtonsAndTidyEntryReachTheirCommands) {
    for (const char* text : {"名前変更", "削除", "整頓", "全て表示"})
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text) button->click();
    for (QAction* action : window->menuBar()->actions())
        if (action->text() == "科目整頓") action->trigger();
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& message : dialogs().messages) shown.emplace_back(message.title, message.text);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"警告", "データセットが選択されていません"},
                         {"警告", "データセットが選択されていません"},
                         {"情報", "データセットがありません"},
                         {"情報", "表示するデータセットがありません。"},
                         {"警告", "kamoku.txt が見つかりません。"},
                     }));
    for (const auto& message : dialogs().messages)
        EXPECT_EQ(message.text.find("まだ利用できません"), std::string::npos);
}

/// The action of a drop-down entry of the menu bar.
QAction* menu_entry(QMainWindow& window, const QString& menu, const QString& entry) {
    for (QAction* bar : window.menuBar()->actions())
        if (bar->text() == menu && bar->menu())
            for (QAction* action : bar->menu()->actions())
                if (action->text() == entry) return action;
    return nullptr;
}

TEST_F(MainWindowTest, AiMenuEntryForgetsDeclinedShopsAfterAsking) {
    dir.write("declined_shops.txt", "2026-12-01\tm\t食費\t山田商店\n");
    QAction* forget = menu_entry(*window, "AI", "見送った店舗の記録を消去…");
    ASSERT_NE(forget, nullptr);
    dialogs().yes_no_answers.push_back(false);
    forget->trigger();
    EXPECT_EQ(dialogs().questions.back().title, "確認");
    EXPECT_NE(testing::slurp(dir / "declined_shops.txt").find("山田商店"), std::string::npos);
    dialogs().yes_no_answers.push_back(true);
    forget->trigger();
    EXPECT_EQ(testing::slurp(dir / "declined_shops.txt").find("山田商店"), std::string::npos);
    EXPECT_EQ(window->status_label()->text().toStdString(),
              "見送った店舗の記録を消去しました (1件)");
}

TEST_F(MainWindowTest, YearBooksEntryReachesItsCommand) {
    QAction* action = menu_entry(*window, "集計", "年間集計…");
    ASSERT_NE(action, nullptr);
    action->trigger();  // nothing imported yet
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, "集計するデータセットがありません");
}

// The import menu's second entry asks for a file, then opens the preview on it; the
// layout chosen there is what the sheet shows.
TEST_F(MainWindowTest, ImportWithLayoutEntryOpensThePreviewAndShowsTheLayoutRead) {
    QAction* action = menu_entry(*window, "インポート", "CSVファイルを指定してインポート…");
    ASSERT_NE(action, nullptr);
    dialogs().open_answers.push_back(dir.write(
        "aoba_08.csv", "2024/08/01,パン工房こむぎ,1240\r\n2024/08/02,さくら交通,3000\r\n"));
    dialogs().layout_answers.push_back([](const LayoutSetup& setup) {
        LayoutChoice choice = setup.choice;
        choice.layout.no_heading = true;
        choice.layout.first_line = 1;
        choice.layout.roles = {"日付", "店名", "支払金額"};
        return std::optional<LayoutChoice>(choice);
    });
    action->trigger();
    settle();
    ASSERT_EQ(dialogs().layout_setups.size(), 1u);
    EXPECT_EQ(dialogs().layout_setups[0].title, "列を指定して読み込む - aoba_08.csv");
    EXPECT_EQ(headings(), (Names{"科目", "日付", "店名", "支払金額"}));
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_EQ(cell(1, 2), "さくら交通");
}

TEST_F(MainWindowTest, ExportAndTotalsEntriesReachTheirCommands) {
    const std::pair<const char*, const char*> entries[] = {
        {"エクスポート", "選択列のCSVエクスポート"},
        {"エクスポート", "現在のシートをエクスポート"},
        {"エクスポート", "科目別集計のエクスポート"},
        {"集計", "科目別集計を表示"},
    };
    // Without a dataset each of them says so.
    for (auto [menu, entry] : entries) {
        QAction* action = menu_entry(*window, menu, entry);
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    }
    ASSERT_EQ(dialogs().messages.size(), 4u);
    for (const auto& message : dialogs().messages)
        EXPECT_EQ(message.text, "データセットが選択されていません");

    show_dataset("明細", {"日付", "摘要", "お支払金額"}, {{"4/1", "店", "100"}});
    dialogs().messages.clear();
    dialogs().save_answers.push_back(dir / "out.csv");
    menu_entry(*window, "エクスポート", "現在のシートをエクスポート")->trigger();
    menu_entry(*window, "集計", "科目別集計を表示")->trigger();
    EXPECT_TRUE(dialogs().messages.empty());
    EXPECT_EQ(testing::slurp(dir / "out.csv"),
              "\xEF\xBB\xBF科目,日付,摘要,お支払金額\r\n未分類,4/1,店,100\r\n");
    EXPECT_EQ(window->status_label()->text().toStdString(), "out.csv にエクスポートしました");
    ASSERT_EQ(dialogs().totals_shown.size(), 1u);
    EXPECT_EQ(dialogs().totals_shown[0].title, "科目別集計 - 明細");
}

TEST_F(MainWindowTest, JournalEntryAsksTheJournalDialogThenWritesTheFile) {
    QAction* action = menu_entry(*window, "エクスポート", "仕訳データのエクスポート…");
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text, "データセットが選択されていません");

    testing::AppAccess::state(app()).payment_keywords = {"支払"};
    show_dataset("明細", {"日付", "摘要", "お支払金額"}, {{"2024/04/01", "店", "100"}});
    dialogs().messages.clear();
    exports::JournalSettings settings;
    settings.format = exports::JournalFormat::hledger;
    settings.counter_account = "未払金";
    settings.description_column = 1;
    settings.unclassified_account = "仮払金";
    dialogs().journal_answers.push_back(settings);
    dialogs().save_answers.push_back(dir / "out.journal");
    action->trigger();
    EXPECT_TRUE(dialogs().messages.empty());
    ASSERT_EQ(dialogs().journal_setups.size(), 1u);
    EXPECT_EQ(dialogs().journal_setups[0].title, "仕訳データのエクスポート - 明細");
    EXPECT_EQ(testing::slurp(dir / "out.journal"),
              "account 仮払金  ; type: X\naccount 未払金  ; type: L\n\n"
              "2024-04-01 店\n    仮払金  100 JPY\n    未払金  -100 JPY\n");
    EXPECT_EQ(window->status_label()->text().toStdString(),
              "out.journal に仕訳データをエクスポートしました");
}

TEST_F(MainWindowTest, CtrlEExportsTheCurrentSheetAndTheMenuShowsIt) {
    QAction* action = menu_entry(*window, "エクスポート", "現在のシートをエクスポート");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+E"));

    window->show();
    window->activateWindow();
    settle();
    show_dataset("明細", {"日付"}, {{"4/1"}});
    dialogs().save_answers.push_back(dir / "key.csv");
    QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);
    settle();
    ASSERT_EQ(dialogs().file_requests.size(), 1u);
    EXPECT_EQ(dialogs().file_requests[0].title, "現在のシートをエクスポート");
    EXPECT_TRUE(std::filesystem::exists(dir / "key.csv"));
}

TEST_F(MainWindowTest, HeadingClickSelectsAndSortsAndDoubleClickOpensTheEditor) {
    window->show();
    show_dataset("a", {"日付", "摘要"}, {{"2", "x"}, {"1", "y"}});
    settle();
    SheetView* view = window->sheet_view();

    QHeaderView* header = view->horizontalHeader();
    const QPoint on_date(header->sectionViewportPosition(1) + 30, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, on_date);
    EXPECT_EQ(app().state().selected_column, 1);
    EXPECT_EQ(headings(), (Names{"科目", "日付 ▲", "摘要"}));
    EXPECT_EQ(cell(0, 1), "1");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, on_date);
    EXPECT_EQ(headings(), (Names{"科目", "日付 ▼", "摘要"}));
    EXPECT_EQ(cell(0, 1), "2");
    EXPECT_TRUE(dialogs().messages.empty());

    QRect target = view->visualRect(model().index(1, 2));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, target.center());
    ASSERT_NE(view->cell_editor(), nullptr);
    EXPECT_EQ(view->cell_editor()->text().toStdString(), "y");

    // Outside every cell no editor opens.
    view->cell_editor()->commit();
    settle();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       QPoint(view->viewport()->width() - 5, view->viewport()->height() - 5));
    EXPECT_EQ(view->cell_editor(), nullptr);
    EXPECT_TRUE(dialogs().messages.empty());
}

TEST_F(MainWindowTest, RenderedWindowShowsItsBandsAndRows) {
    window->show();
    show_dataset("a", {"日付", "摘要"}, {{"1", "2"}, {"3", "4"}});
    settle();
    QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    auto colour_at = [&](QWidget* widget, QPoint offset) {
        QPoint p = widget->mapTo(window.get(), offset);
        return QColor(image.pixel(p));
    };
    QWidget* dataset_bar = window->findChild<QWidget*>("dataset_toolbar");
    QWidget* ai_bar = window->findChild<QWidget*>("ai_toolbar");
    QWidget* column_row = window->findChild<QWidget*>("checkbox_frame");
    ASSERT_TRUE(dataset_bar && ai_bar && column_row);
    EXPECT_EQ(colour_at(dataset_bar, {1, 1}), QColor("#2c3e50"));
    EXPECT_EQ(colour_at(ai_bar, {1, 1}), QColor("#ecf0f1"));
    EXPECT_EQ(colour_at(window->status_label(), {1, 1}), QColor("#fff3cd"));
    EXPECT_EQ(colour_at(column_row, {1, 1}), QColor("#f0f0f0"));

    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == "削除") {
            EXPECT_EQ(colour_at(button, {2, 2}), QColor("#e74c3c"));
        }
    }
    SheetView* view = window->sheet_view();
    QRect first = view->visualRect(model().index(0, 1));
    QRect second = view->visualRect(model().index(1, 1));
    EXPECT_EQ(colour_at(view->viewport(), first.topRight() + QPoint(-3, 3)), QColor("#e6f3ff"));
    EXPECT_EQ(colour_at(view->viewport(), second.topRight() + QPoint(-3, 3)), QColor("white"));
}

// 編集 offers undo and redo only while there is a step to take, names the step,
// and the status line says what was taken back.
TEST_F(MainWindowTest, EditMenuUndoesAndRedoesTheStepsOfTheStore) {
    QMenu* edit = window->menuBar()->findChild<QMenu*>("edit_menu");
    ASSERT_NE(edit, nullptr);
    QAction* undo = edit->findChild<QAction*>("undo");
    QAction* redo = edit->findChild<QAction*>("redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(redo->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    show_dataset("card", {"日付", "摘要"}, {{"2", "b"}, {"1", "a"}});
    commands().sort_column(1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip().toStdString(), "元に戻す: 並べ替え");
    EXPECT_EQ(cell(0, 1), "1");

    undo->trigger();
    EXPECT_EQ(cell(0, 1), "2");
    EXPECT_EQ(window->status_label()->text().toStdString(), "元に戻しました: 並べ替え");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    redo->trigger();
    EXPECT_EQ(cell(0, 1), "1");
    EXPECT_EQ(window->status_label()->text().toStdString(), "やり直しました: 並べ替え");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    bool listed = false;
    for (const ShortcutRow& row : shortcut_rows(window->menuBar()))
        listed = listed || row.command.toStdString() == "編集 > 元に戻す";
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace moricca::app::gui
