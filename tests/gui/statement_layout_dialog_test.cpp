// The import preview: it starts from the setup it is given, asks the preview whenever
// a choice changes, shows what the preview computed, and returns the choice it holds.
#include "app/gui/statement_layout_dialog.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "app/gui/qt_dialogs.hpp"
#include "gui/gui_support.hpp"

namespace moricca::app::gui {
namespace {

LayoutSetup sample_setup() {
    LayoutSetup setup;
    setup.title = "列を指定して読み込む - aoba_08.csv";
    setup.encodings = {{"自動判定 (cp932)", std::nullopt},
                       {"cp932", statements::Encoding::cp932},
                       {"utf-16 (BOM付き)", statements::Encoding::utf16_le}};
    setup.separators = {{"自動判定 (カンマ)", std::nullopt}, {"カンマ", ','}, {"タブ", '\t'}};
    for (std::string_view role : statements::ROLES) setup.roles.emplace_back(role);
    setup.choice.layout.first_line = 1;
    setup.choice.layout.roles = {"そのまま", "そのまま", "そのまま"};
    setup.choice.add_shop_keyword = true;
    return setup;
}

// A preview that records what it was asked and answers from the choice: a name line,
// then two rows; the shop column's heading is offered; UTF-16 cannot read the file.
struct Recorder {
    std::vector<LayoutChoice> asked;
    LayoutPreviewer previewer() {
        return [this](const LayoutChoice& choice) {
            asked.push_back(choice);
            LayoutPreview preview;
            if (choice.layout.encoding == statements::Encoding::utf16_le) {
                preview.problems = {"このファイルは「utf-16-le」では読めません"};
                return preview;
            }
            const bool rows = choice.layout.no_heading;
            preview.lines = {
                {1, {"森野　ゆかり　様", "****-1234"}, PreviewLineKind::preamble, ""},
                {2, {"2024/07/03", "パン工房こむぎ", "1240"}, PreviewLineKind::row, "🍞 食費"},
                {3, {"2024/07/04", "東西電力", "8910"}, PreviewLineKind::row, "💡 水道光熱費"}};
            if (!rows) preview.lines[1].kind = PreviewLineKind::heading;
            preview.column_count = 3;
            preview.last_line = 3;
            preview.headings = {"日付", "店名", "支払金額"};
            if (choice.layout.roles[1] == "店名") preview.shop_heading_to_add = "店名";
            if (choice.layout.trailing_lines > 0) preview.trailer = {",,30730"};
            return preview;
        };
    }
};

TEST(StatementLayoutDialog, StartsFromTheSetupAndShowsTheLinesWithTheirAccounts) {
    Recorder recorder;
    StatementLayoutDialog dialog(sample_setup(), recorder.previewer());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "列を指定して読み込む - aoba_08.csv");
    ASSERT_EQ(recorder.asked.size(), 1u);
    EXPECT_EQ(recorder.asked[0], sample_setup().choice);
    EXPECT_EQ(dialog.choice(), sample_setup().choice);
    EXPECT_EQ(dialog.encoding_box()->currentText().toStdString(), "自動判定 (cp932)");
    EXPECT_EQ(dialog.line_box()->value(), 1);
    EXPECT_EQ(dialog.line_box()->maximum(), 3);

    QTableWidget* table = dialog.lines_table();
    ASSERT_EQ(table->rowCount(), 4);  // the role boxes, then three lines
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->verticalHeaderItem(1)->text().toStdString(), "1");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text().toStdString(), "店名");
    EXPECT_EQ(table->item(3, 0)->text().toStdString(), "💡 水道光熱費");
    EXPECT_EQ(table->item(3, 2)->text().toStdString(), "東西電力");
    EXPECT_TRUE(table->item(2, 1)->font().bold());  // the heading line
    ASSERT_TRUE(dialog.role_box(2));
    EXPECT_EQ(dialog.role_box(2)->currentText().toStdString(), "そのまま");
    EXPECT_FALSE(dialog.role_box(3));
    EXPECT_TRUE(dialog.shop_keyword_box()->isHidden());
    EXPECT_TRUE(dialog.import_button()->isEnabled());
}

TEST(StatementLayoutDialog, EveryChangeAsksThePreviewAgainAndTheChoiceHoldsIt) {
    Recorder recorder;
    StatementLayoutDialog dialog(sample_setup(), recorder.previewer());
    dialog.no_heading_box()->setChecked(true);
    dialog.line_box()->setValue(2);
    dialog.trailing_box()->setValue(1);
    dialog.role_box(0)->setCurrentText("日付");
    dialog.role_box(1)->setCurrentText("店名");
    dialog.role_box(2)->setCurrentText("支払金額");
    dialog.separator_box()->setCurrentIndex(1);

    LayoutChoice expected = sample_setup().choice;
    expected.layout.no_heading = true;
    expected.layout.first_line = 2;
    expected.layout.trailing_lines = 1;
    expected.layout.roles = {"日付", "店名", "支払金額"};
    expected.layout.separator = ',';
    EXPECT_EQ(dialog.choice(), expected);
    EXPECT_EQ(recorder.asked.back(), expected);
    EXPECT_EQ(dialog.lines_table()->item(2, 0)->text().toStdString(), "🍞 食費");
    EXPECT_EQ(dialog.trailer_label()->text().toStdString(), "明細でない末尾の行: ,,30730");

    // The shop column's heading is offered while the preview says it is no keyword.
    EXPECT_FALSE(dialog.shop_keyword_box()->isHidden());
    EXPECT_EQ(dialog.shop_keyword_box()->text().toStdString(),
              "「店名」を店名キーワード(shop_keywords.txt)に追加する");
    dialog.shop_keyword_box()->setChecked(false);
    EXPECT_FALSE(recorder.asked.back().add_shop_keyword);

    // A choice that cannot read the file says why and cannot be imported.
    dialog.encoding_box()->setCurrentIndex(2);
    EXPECT_EQ(dialog.problems_label()->text().toStdString(),
              "このファイルは「utf-16-le」では読めません");
    EXPECT_FALSE(dialog.import_button()->isEnabled());
    dialog.encoding_box()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    EXPECT_EQ(dialog.choice().layout.encoding, statements::Encoding::cp932);
}

TEST(StatementLayoutDialog, QtDialogsReturnTheChoiceOrNothingOnEscape) {
    Recorder recorder;
    QtDialogs dialogs;
    testing::when_modal<StatementLayoutDialog>([](StatementLayoutDialog* open) {
        open->role_box(1)->setCurrentText("店名");
        QTest::mouseClick(open->import_button(), Qt::LeftButton);
    });
    std::optional<LayoutChoice> chosen =
        dialogs.ask_statement_layout(sample_setup(), recorder.previewer());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->layout.roles, (std::vector<std::string>{"そのまま", "店名", "そのまま"}));

    testing::when_modal<StatementLayoutDialog>(
        [](StatementLayoutDialog* open) { QTest::keyClick(open, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.ask_statement_layout(sample_setup(), recorder.previewer()), std::nullopt);
}

}  // namespace
}  // namespace moricca::app::gui
