// The arrange and overview dialogs as widgets, and the dataset commands driven end
// to end through the window's buttons, the Qt dialogs and their own buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <sstream>

#include "app/gui/arrange_dialog.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/overview_dialog.hpp"
#include "app/gui/qt_dialogs.hpp"
#include "app/gui/sheet_model.hpp"
#include "gui/gui_support.hpp"
#include "support/rows.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

using datasets::ArrangeOrder;
using datasets::OverviewLine;
using testing::TempDir;
using testing::when_modal;
using Names = std::vector<std::string>;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

template <class T>
T* open_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

std::string style_of(QPushButton* button) { return button->styleSheet().toStdString(); }

TEST(ArrangeDialog, LayoutLabelsAndButtons) {
    ArrangeDialog dialog([](ArrangeOrder) {});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "データセット整頓");
    EXPECT_EQ(dialog.size(), QSize(400, 250));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);

    QLabel* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "整頓方法を選択してください:");
    EXPECT_EQ(label->font().pointSize(), 10);
    EXPECT_TRUE(label->font().bold());

    Names labels;
    for (QRadioButton* button : dialog.radio_buttons())
        labels.push_back(button->text().toStdString());
    EXPECT_EQ(labels, (Names{"名前順（昇順 A→Z）", "名前順（降順 Z→A）",
                             "作成日時順（古い→新しい）", "作成日時順（新しい→古い）",
                             "行数順（少ない→多い）", "行数順（多い→少ない）"}));
    EXPECT_TRUE(dialog.radio_buttons().front()->isChecked());
    EXPECT_EQ(dialog.chosen(), ArrangeOrder::name);
    dialog.radio_buttons()[5]->setChecked(true);
    EXPECT_FALSE(dialog.radio_buttons().front()->isChecked());
    EXPECT_EQ(dialog.chosen(), ArrangeOrder::rows_desc);

    EXPECT_EQ(dialog.apply_button()->text().toStdString(), "適用");
    EXPECT_EQ(dialog.cancel_button()->text().toStdString(), "キャンセル");
    EXPECT_NE(style_of(dialog.apply_button()).find("#27ae60"), std::string::npos);
    EXPECT_NE(style_of(dialog.cancel_button()).find("#95a5a6"), std::string::npos);
    EXPECT_NE(style_of(dialog.apply_button()).find("20px"), std::string::npos);
}

TEST(ArrangeDialog, ApplyHandsOverTheChoiceAndCancelDoesNot) {
    std::vector<ArrangeOrder> applied;
    {
        ArrangeDialog dialog([&](ArrangeOrder order) { applied.push_back(order); });
        dialog.show();
        dialog.radio_buttons()[3]->click();
        dialog.apply_button()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        ArrangeDialog dialog([&](ArrangeOrder order) { applied.push_back(order); });
        dialog.show();
        dialog.radio_buttons()[1]->click();
        dialog.cancel_button()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(applied, (std::vector<ArrangeOrder>{ArrangeOrder::date_desc}));
}

TEST(OverviewDialog, ColumnsLinesAndSelection) {
    OverviewDialog dialog({{"a", 12, 3, "2024-05-01 12:34:56", ""}, {"b", 0, 0, "", ""}},
                          [](const Names&) { return false; });
    EXPECT_EQ(dialog.windowTitle().toStdString(), "全データセットの概要");
    EXPECT_EQ(dialog.size(), QSize(650, 450));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    QLabel* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(),
              "統合したいデータセットを選択してください (Ctrl/Shiftで複数選択)");

    QTableWidget* table = dialog.table();
    ASSERT_EQ(table->columnCount(), 4);
    ASSERT_EQ(table->rowCount(), 2);
    struct Column {
        const char* heading;
        int width;
        Qt::Alignment alignment;
    };
    const Column columns[] = {{"データセット名", 200, Qt::AlignLeft},
                              {"行数", 80, Qt::AlignRight},
                              {"列数", 80, Qt::AlignRight},
                              {"作成日時", 200, Qt::AlignLeft}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(table->horizontalHeaderItem(c)->text().toStdString(), columns[c].heading);
        EXPECT_EQ(table->columnWidth(c), columns[c].width);
        auto alignment = Qt::Alignment(table->item(0, c)->textAlignment());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[c].alignment) << c;
    }
    Names first_line;
    for (int c = 0; c < 4; ++c) first_line.push_back(table->item(0, c)->text().toStdString());
    EXPECT_EQ(first_line, (Names{"a", "12", "3", "2024-05-01 12:34:56"}));
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 30);
    EXPECT_EQ(table->font().pointSize(), 11);
    EXPECT_TRUE(table->horizontalHeader()->font().bold());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);

    EXPECT_EQ(dialog.merge_button()->text().toStdString(), "選択したデータを統合表示");
    EXPECT_EQ(dialog.close_button()->text().toStdString(), "閉じる");
    EXPECT_NE(style_of(dialog.merge_button()).find("#16a085"), std::string::npos);
    EXPECT_NE(style_of(dialog.close_button()).find("#95a5a6"), std::string::npos);

    // Clicks select one line, Ctrl-clicks add lines; names come in table order.
    dialog.show();
    settle();
    auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QRect cell = table->visualItemRect(table->item(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    click(1, {});
    EXPECT_EQ(dialog.selected_names(), (Names{"b"}));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(dialog.selected_names(), (Names{"a", "b"}));
    click(1, Qt::ControlModifier);
    EXPECT_EQ(dialog.selected_names(), (Names{"a"}));
}

TEST(OverviewDialog, MergeClosesOnlyWhenTheActionSaysSo) {
    std::vector<Names> calls;
    bool close = false;
    OverviewDialog dialog({{"a", 1, 1, "", ""}, {"b", 1, 1, "", ""}}, [&](const Names& selected) {
        calls.push_back(selected);
        return close;
    });
    dialog.show();
    dialog.merge_button()->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.table()->selectAll();
    close = true;
    dialog.merge_button()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(calls, (std::vector<Names>{{}, {"a", "b"}}));

    dialog.show();
    dialog.close_button()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(calls.size(), 2u);
}

// The window with the real Qt dialogs: every box is answered from inside its loop.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<Moricca>(dir.path(), Console{out, err});
        commands = std::make_unique<Commands>(*app, dialogs);
        window = std::make_unique<MainWindow>(*commands);
        dialogs.set_main_window(window.get());
        window->show();
        settle();
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ArrangeDialog*>(widget) || qobject_cast<OverviewDialog*>(widget))
                delete widget;
        window.reset();
        commands.reset();
        app.reset();
    }
    void click_button(const char* text) {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == text) button->click();
        settle();
    }
    void import(const std::string& name, const std::string& content) {
        commands->load_csv_file(dir.write(name, content));
    }
    Names names() { return app->state().datasets.names(); }

    TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
    QtDialogs dialogs;
    std::unique_ptr<Moricca> app;
    std::unique_ptr<Commands> commands;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EndToEnd, ArrangeButtonOpensTheDialogWhoseApplyArranges) {
    import("b.csv", "x\n1\n");
    import("a.csv", "x\n1\n2\n");
    import("c.csv", "x\n1\n2\n3\n");
    click_button("整頓");
    ArrangeDialog* dialog = open_dialog<ArrangeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    QPointer<ArrangeDialog> guard(dialog);
    dialog->radio_buttons()[5]->click();
    dialog->apply_button()->click();
    settle();
    EXPECT_FALSE(guard && guard->isVisible());
    EXPECT_EQ(names(), (Names{"c", "a", "b"}));
    EXPECT_EQ(window->dataset_combo()->itemText(0).toStdString(), "c");
    EXPECT_EQ(window->dataset_combo()->currentText().toStdString(), "c");
    EXPECT_EQ(window->status_label()->text().toStdString(), "データセットを整頓しました");
}

TEST_F(EndToEnd, OverviewMergesTheSelectionOrRefusesOverItself) {
    import("abc_1.csv", "日付,金額\n1/1,100\n");
    import("abc_2.csv", "日付,金額\n2/1,200\n");
    import("xyz_1.csv", "日付,金額\n3/1,300\n");
    click_button("全て表示");
    OverviewDialog* dialog = open_dialog<OverviewDialog>();
    ASSERT_NE(dialog, nullptr);
    QPointer<OverviewDialog> guard(dialog);
    ASSERT_EQ(dialog->table()->rowCount(), 3);

    // Nothing selected: a warning over the dialog, which stays open.
    std::string warning;
    QWidget* owner = nullptr;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        warning = box->text().toStdString();
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    dialog->merge_button()->click();
    EXPECT_EQ(warning, "データセットが選択されていません。");
    EXPECT_EQ(owner, dialog);
    ASSERT_TRUE(guard && guard->isVisible());

    // Two companies: an error, the dialog stays open.
    dialog->table()->selectAll();
    std::string error;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        error = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    dialog->merge_button()->click();
    EXPECT_EQ(error, "複数社の明細は同時に開けません。");
    ASSERT_TRUE(guard && guard->isVisible());

    dialog->table()->clearSelection();
    dialog->table()->selectRow(1);
    auto* selection = dialog->table()->selectionModel();
    selection->select(dialog->table()->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog->merge_button()->click();
    settle();
    EXPECT_FALSE(guard && guard->isVisible());
    EXPECT_EQ(app->state().current_dataset, "_統合ビュー");
    EXPECT_EQ(window->dataset_combo()->currentText().toStdString(), "_統合ビュー");
    EXPECT_EQ(window->sheet_model()->rowCount(), 2);
    EXPECT_EQ(window->status_label()->text().toStdString(),
              "「_統合ビュー」を表示中 (2個のデータを統合)");
}

TEST_F(EndToEnd, RenameAndDeleteThroughTheirPromptAndQuestion) {
    import("a.csv", "x\n1\n");
    import("b.csv", "x\n2\n");
    std::string initial;
    when_modal<QInputDialog>([&](QInputDialog* prompt) {
        initial = prompt->textValue().toStdString();
        prompt->setTextValue("新しい名前");
        prompt->accept();
    });
    click_button("名前変更");
    EXPECT_EQ(initial, "b");
    EXPECT_EQ(names(), (Names{"a", "新しい名前"}));
    EXPECT_EQ(window->dataset_combo()->currentText().toStdString(), "新しい名前");

    std::string question;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        question = box->text().toStdString();
        box->button(QMessageBox::Yes)->click();
    });
    click_button("削除");
    EXPECT_EQ(question, "「新しい名前」を削除しますか?");
    EXPECT_EQ(names(), (Names{"a"}));
    EXPECT_EQ(window->dataset_combo()->currentText().toStdString(), "a");
    EXPECT_EQ(window->status_label()->text().toStdString(), "データセットを削除しました");
}

TEST_F(EndToEnd, TidyEntryAsksThenReportsSuccess) {
    dir.write("kamoku.txt", "[食費=山田商店]\n[食費=青空書店]\n");
    std::vector<std::string> boxes;
    when_modal<QMessageBox>([&](QMessageBox* question) {
        boxes.push_back(question->windowTitle().toStdString());
        when_modal<QMessageBox>([&](QMessageBox* success) {
            boxes.push_back(success->windowTitle().toStdString() + ": " +
                            success->text().toStdString());
            success->button(QMessageBox::Ok)->click();
        });
        question->button(QMessageBox::Yes)->click();
    });
    for (QAction* action : window->menuBar()->actions())
        if (action->text() == "科目整頓") action->trigger();
    EXPECT_EQ(boxes, (Names{"確認", "成功: kamoku.txt を整理・上書きしました。"}));
    EXPECT_EQ(window->status_label()->text().toStdString(), "kamoku.txt を整理・上書きしました");
    EXPECT_EQ(window->status_label()->palette().color(QPalette::Window), QColor("#d4edda"));
}

}  // namespace
}  // namespace moricca::app::gui
