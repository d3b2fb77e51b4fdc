// The journal export dialog: it starts from the setup it is given, asks the preview
// whenever a choice changes, and returns the choices it holds.
#include "app/gui/journal_dialog.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace moricca::app::gui {
namespace {

JournalSetup sample_setup() {
    JournalSetup setup;
    setup.title = "仕訳データのエクスポート - abc_4月";
    setup.columns = {"ご利用日", "ご利用店名", "お支払金額", "備考"};
    setup.settings.date_column = 0;
    setup.settings.description_column = 1;
    setup.settings.counter_account = "未払金";
    setup.company = "abc";
    return setup;
}

// A preview that records what it was asked for and answers with fixed lines; an
// empty counter account is a problem.
struct Recorder {
    std::vector<exports::JournalSettings> asked;
    /// The other statements of each choice asked about.
    std::vector<std::vector<JournalCompanion>> others;
    JournalPreviewer previewer() {
        return [this](const JournalChoice& choice) {
            const exports::JournalSettings& settings = choice.settings;
            asked.push_back(settings);
            others.push_back(choice.others);
            JournalPreview preview;
            preview.headings = {"日付", "借方", "貸方", "金額", "摘要"};
            preview.rows = {{"2024/04/01", "食費", settings.counter_account, "1200", "あおば"}};
            preview.entry_count = 1;
            preview.left_out = {"未分類: 1行"};
            if (settings.counter_account.empty()) preview.problems = {"相手科目を入力してください"};
            // 食費 has no name for the accounting program until one is set.
            if (!settings.account_names.contains("食費")) preview.unmapped_accounts = {"食費"};
            preview.needs_year = !settings.year;
            for (const auto& other : choice.others)
                if (other.counter_account.empty())
                    preview.problems.push_back("「" + other.dataset +
                                               "」の相手科目を入力してください");
            return preview;
        };
    }
};

TEST(JournalDialog, StartsFromTheSetupAndShowsItsPreview) {
    Recorder recorder;
    JournalDialog dialog(sample_setup(), recorder.previewer());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "仕訳データのエクスポート - abc_4月");
    EXPECT_EQ(dialog.counter_edit()->text().toStdString(), "未払金");
    EXPECT_EQ(dialog.date_box()->currentText().toStdString(), "ご利用日");
    EXPECT_EQ(dialog.description_box()->currentText().toStdString(), "ご利用店名");
    EXPECT_EQ(dialog.memo_box()->currentText().toStdString(), "(なし)");
    EXPECT_EQ(dialog.format_box()->count(), 4);
    ASSERT_EQ(recorder.asked.size(), 1u);
    EXPECT_EQ(recorder.asked[0], sample_setup().settings);

    QTableWidget* table = dialog.preview_table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->horizontalHeaderItem(3)->text().toStdString(), "金額");
    EXPECT_EQ(table->item(0, 2)->text().toStdString(), "未払金");
    EXPECT_TRUE(table->item(0, 3)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(dialog.count_label()->text().toStdString(), "書き出す仕訳: 1件");
    EXPECT_EQ(dialog.left_out_label()->text().toStdString(), "書き出さない行\n未分類: 1行");
    EXPECT_TRUE(dialog.export_button()->isEnabled());
}

TEST(JournalDialog, EveryChangeAsksThePreviewAgainAndProblemsBlockTheExport) {
    Recorder recorder;
    JournalDialog dialog(sample_setup(), recorder.previewer());
    dialog.format_box()->setCurrentIndex(3);
    dialog.memo_box()->setCurrentIndex(4);  // 備考
    dialog.unclassified_account_button()->setChecked(true);
    dialog.unclassified_edit()->setText("仮払金");
    dialog.counter_edit()->setText("");

    const exports::JournalSettings last = recorder.asked.back();
    EXPECT_EQ(last.format, exports::JournalFormat::hledger);
    EXPECT_EQ(last.memo_column, std::optional<std::size_t>(3));
    EXPECT_EQ(last.unclassified_account, std::optional<std::string>("仮払金"));
    EXPECT_EQ(last.counter_account, "");
    EXPECT_FALSE(dialog.export_button()->isEnabled());
    EXPECT_EQ(dialog.problems_label()->text().toStdString(), "相手科目を入力してください");

    dialog.counter_edit()->setText("普通預金");
    EXPECT_TRUE(dialog.export_button()->isEnabled());
    EXPECT_EQ(dialog.settings(), recorder.asked.back());
}

TEST(JournalDialog, TheYearAndTheProgramsNamesAreChosenInTheDialog) {
    Recorder recorder;
    JournalDialog dialog(sample_setup(), recorder.previewer());
    EXPECT_EQ(dialog.notices_label()->text().toStdString(),
              "年のない日付があります。年を指定してください");
    QTableWidget* names = dialog.names_table();
    ASSERT_EQ(names->rowCount(), 1);
    EXPECT_EQ(names->item(0, 0)->text().toStdString(), "食費");

    dialog.year_box()->setValue(2024);
    names->item(0, 1)->setText("事業主貸");
    const exports::JournalSettings last = recorder.asked.back();
    EXPECT_EQ(last.year, std::optional<int>(2024));
    EXPECT_EQ(last.account_names, (std::map<std::string, std::string>{{"食費", "事業主貸"}}));
    // The account stays listed, so its name can still be changed.
    ASSERT_EQ(names->rowCount(), 1);
    EXPECT_EQ(names->item(0, 1)->text().toStdString(), "事業主貸");
    EXPECT_FALSE(dialog.notices_label()->isVisibleTo(&dialog));
}

TEST(JournalDialog, OtherStatementsGoIntoTheFileWithTheirOwnCounterAccounts) {
    Recorder recorder;
    JournalSetup setup = sample_setup();
    setup.companions = {{"bank_4月", "普通預金"}, {"xyz_4月", ""}};
    JournalDialog dialog(setup, recorder.previewer());
    ASSERT_TRUE(dialog.current_only_button()->isChecked());
    EXPECT_FALSE(dialog.datasets_table()->isEnabled());
    EXPECT_TRUE(recorder.others.back().empty());

    // All statements: every other one, the one without a counter account blocking.
    dialog.all_datasets_button()->setChecked(true);
    EXPECT_EQ(recorder.others.back(),
              (std::vector<JournalCompanion>{{"bank_4月", "普通預金"}, {"xyz_4月", ""}}));
    EXPECT_FALSE(dialog.export_button()->isEnabled());
    dialog.datasets_table()->item(1, 1)->setText("未払金");
    EXPECT_TRUE(dialog.export_button()->isEnabled());

    // A chosen set: only the ticked ones.
    dialog.chosen_datasets_button()->setChecked(true);
    EXPECT_TRUE(dialog.datasets_table()->isEnabled());
    EXPECT_TRUE(recorder.others.back().empty());
    dialog.datasets_table()->item(1, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.choice().others, (std::vector<JournalCompanion>{{"xyz_4月", "未払金"}}));
    EXPECT_EQ(recorder.others.back(), dialog.choice().others);
    EXPECT_EQ(dialog.choice().settings, dialog.settings());
}

TEST(JournalDialog, WithoutOtherStatementsTheChoiceIsHidden) {
    Recorder recorder;
    JournalDialog dialog(sample_setup(), recorder.previewer());
    EXPECT_FALSE(dialog.datasets_table()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.choice().others.empty());
}

}  // namespace
}  // namespace moricca::app::gui
