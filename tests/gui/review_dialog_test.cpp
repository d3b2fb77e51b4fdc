#include "ai/gui/review_dialog.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace moricca::ai::gui {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs(const ApprovedMap& map) { return {map.begin(), map.end()}; }

ReviewRows sample_rows() {
    return {{"セブンイレブン", "消耗品費", true, true, {}},
            {"<b>東京電力</b>", "水道光熱費", true, true, {}},
            {"[特殊]店", "雑費", true, false, "追加できない店名です"},
            {"ローソン", "消耗品費", true, true, {}}};
}

/// The review dialog with an approve action that records what it was given.
struct ReviewFixture {
    explicit ReviewFixture(ReviewRows rows, bool close_on_approve = true)
        : dialog(std::move(rows), [this, close_on_approve](const ApprovedMap& approved) {
              calls.push_back(pairs(approved));
              return close_on_approve;
          }) {
        dialog.show();
        QApplication::processEvents();
    }
    std::vector<Pairs> calls;
    ReviewDialog dialog;
};

TEST(ReviewDialog, ShowsOneTickedRowPerProposalWithTheGivenLook) {
    ReviewFixture f(sample_rows());
    EXPECT_EQ(f.dialog.windowTitle().toStdString(), "AI分類結果の確認");
    EXPECT_EQ(f.dialog.size(), QSize(800, 600));
    EXPECT_EQ(f.dialog.windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(f.dialog.row_checkboxes().size(), 4u);
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_TRUE(f.dialog.row_checkboxes()[i]->isChecked());
        EXPECT_TRUE(f.dialog.row_checkboxes()[i]->isEnabled());
    }
    EXPECT_EQ(f.dialog.approve_button()->text().toStdString(), "承認して追加");
    EXPECT_EQ(f.dialog.cancel_button()->text().toStdString(), "キャンセル");
    EXPECT_EQ(f.dialog.approve_button()->width(), f.dialog.cancel_button()->width());

    std::vector<std::string> headings;
    for (QLabel* label : f.dialog.findChild<QWidget*>("review_heading")->findChildren<QLabel*>())
        headings.push_back(label->text().toStdString());
    EXPECT_EQ(headings, (std::vector<std::string>{"承認", "店名", "→", "科目"}));

    // Shop names are shown as text, never as markup.
    bool found = false;
    for (QLabel* label : f.dialog.findChildren<QLabel*>()) {
        if (label->text() == "<b>東京電力</b>") {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(found);
}

TEST(ReviewDialog, RowThatCannotBeApprovedIsUntickedDisabledAndSaysWhy) {
    ReviewFixture f(sample_rows());
    QCheckBox* box = f.dialog.row_checkboxes()[2];
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    QLabel* reason = f.dialog.reason_label(2);
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text().toStdString(), "追加できない店名です");
    EXPECT_EQ(f.dialog.reason_label(0), nullptr);

    // Even ticked by force it is never handed over.
    box->setChecked(true);
    f.dialog.approve_button()->click();
    ASSERT_EQ(f.calls.size(), 1u);
    for (const auto& [shop, account] : f.calls[0]) EXPECT_NE(shop, "[特殊]店");
}

// A pair that does not fit the request starts unticked with its reason shown, and
// is handed over once the user ticks it.
TEST(ReviewDialog, FlaggedRowStartsUntickedSaysWhyAndCanBeTicked) {
    ReviewRows rows = sample_rows();
    rows[3].ticked = false;
    rows[3].reason = "新しい科目";
    rows[3].flags = answer_flag::new_account;
    ReviewFixture f(rows, false);
    QCheckBox* box = f.dialog.row_checkboxes()[3];
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    ASSERT_NE(f.dialog.reason_label(3), nullptr);
    EXPECT_EQ(f.dialog.reason_label(3)->text().toStdString(), "新しい科目");

    f.dialog.approve_button()->click();
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0],
              (Pairs{{"セブンイレブン", "消耗品費"}, {"<b>東京電力</b>", "水道光熱費"}}));
    box->setChecked(true);
    f.dialog.approve_button()->click();
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[1].back(), (std::pair<std::string, std::string>{"ローソン", "消耗品費"}));
}

TEST(ReviewDialog, ApproveHandsOverTheTickedRowsInOrderAndClosesWhenTold) {
    ReviewFixture f(sample_rows());
    f.dialog.row_checkboxes()[0]->setChecked(false);
    f.dialog.approve_button()->click();
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_EQ(f.calls[0], (Pairs{{"<b>東京電力</b>", "水道光熱費"}, {"ローソン", "消耗品費"}}));
    EXPECT_FALSE(f.dialog.isVisible());
}

TEST(ReviewDialog, StaysOpenWhenTheApproveActionSaysSo) {
    ReviewFixture f(sample_rows(), false);
    for (QCheckBox* box : f.dialog.row_checkboxes()) box->setChecked(false);
    f.dialog.approve_button()->click();
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_TRUE(f.calls[0].empty());
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(ReviewDialog, EmptyProposalStillOffersTheApproveAction) {
    ReviewFixture f({}, false);
    EXPECT_TRUE(f.dialog.row_checkboxes().empty());
    f.dialog.approve_button()->click();
    ASSERT_EQ(f.calls.size(), 1u);
    EXPECT_TRUE(f.calls[0].empty());
}

TEST(ReviewDialog, CancelAndTheWindowFrameCloseWithoutApproving) {
    {
        ReviewFixture f(sample_rows());
        f.dialog.cancel_button()->click();
        EXPECT_FALSE(f.dialog.isVisible());
        EXPECT_TRUE(f.calls.empty());
    }
    {
        ReviewFixture f(sample_rows());
        f.dialog.close();
        EXPECT_FALSE(f.dialog.isVisible());
        EXPECT_TRUE(f.calls.empty());
    }
}

}  // namespace
}  // namespace moricca::ai::gui
