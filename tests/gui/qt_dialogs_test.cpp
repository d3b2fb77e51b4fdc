/*
 * Drives the dialogs of QtDialogs as a user would and checks what they show and return. For calls
 * that block until answered, a test first registers a handler through when_modal, then makes the
 * call; the handler runs while the dialog is up, copies its state into captured locals and presses
 * a button, and the assertions follow once the call has returned. The review and totals dialogs
 * return at once, so those tests look them up through QApplication::activeModalWidget() and close
 * them by hand. The busy tests also involve a worker thread that shares a cancel flag with the
 * window thread.
 */
#include "app/gui/qt_dialogs.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "ai/gui/review_dialog.hpp"
#include "app/gui/busy_dialog.hpp"
#include "app/gui/totals_dialog.hpp"
#include "app/gui/translations.hpp"
#include "gui/gui_support.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app::gui {
namespace {

using testing::when_modal;

class QtDialogsTest : public ::testing::Test {
protected:
    // The window is shown and handed over before each test body, because the tests expect it as
    // the parent of the dialogs.
    void SetUp() override {
        main_window.resize(400, 300);
        main_window.show();
        dialogs.set_main_window(&main_window);
    }
    void TearDown() override {
        // A dialog with a parent is still a top-level widget, so this finds a review dialog that a
        // failed assertion left open. Deleting it here keeps it from staying modal into the next
        // test; it runs before the fixture's members are destroyed.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ai::gui::ReviewDialog*>(widget)) delete widget;
    }

    // Declared before dialogs, so it is destroyed after it and the pointer given in SetUp stays
    // valid for the whole life of dialogs.
    QMainWindow main_window;
    QtDialogs dialogs;
};

TEST(FileDialogFilters, FollowTheTypesInOrderWithAllFilesMatchingEveryName) {
    // The pattern "*.*" must come out as "*", since a name without a dot, such as README, would
    // not match "*.*". Other patterns pass through unchanged and the order is kept.
    EXPECT_EQ(file_dialog_filters({{"CSV files", "*.csv"}, {"All files", "*.*"}}),
              (QStringList{"CSV files (*.csv)", "All files (*)"}));
    EXPECT_EQ(file_dialog_filters({{"Moricca project", "*.moricca"}, {"JSON", "*.json"}}),
              (QStringList{"Moricca project (*.moricca)", "JSON (*.json)"}));
}

// The text contains "<b>x</b>" on purpose: under Qt::AutoText it could be taken as rich text and
// the tags would vanish from view, so the format must be PlainText.
TEST_F(QtDialogsTest, MessageBoxesCarryTitleTextAndKindAsPlainText) {
    struct Case {
        MessageKind kind;
        QMessageBox::Icon icon;
    };
    for (Case c : {Case{MessageKind::error, QMessageBox::Critical},
                   Case{MessageKind::warning, QMessageBox::Warning},
                   Case{MessageKind::information, QMessageBox::Information}}) {
        QString title, text;
        // Starts at values that none of the expectations accept, so a handler that never ran
        // cannot pass the test.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        QWidget* parent = nullptr;
        when_modal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            format = box->textFormat();
            parent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        dialogs.show_message(c.kind, "エラー", "CSVの読み込みに失敗: <b>x</b>");
        EXPECT_EQ(title.toStdString(), "エラー");
        EXPECT_EQ(text.toStdString(), "CSVの読み込みに失敗: <b>x</b>");
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(parent, &main_window);
    }
}

TEST_F(QtDialogsTest, YesNoQuestionReturnsTheAnswer) {
    // Both answers are tried so that a constant result cannot pass.
    for (bool yes : {true, false}) {
        QString title;
        when_modal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(dialogs.ask_yes_no("重複検出", "それでも追加しますか？", ""), yes);
        EXPECT_EQ(title.toStdString(), "重複検出");
    }
}

TEST_F(QtDialogsTest, QuestionDetailsCanBeUnfolded) {
    QString details;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        details = box->detailedText();
        box->button(QMessageBox::No)->click();
    });
    // The third argument has to arrive as the box's detailed text, line break included, while the
    // answer No still gives false.
    EXPECT_FALSE(dialogs.ask_yes_no("確認", "送りますか？", "送信先: Google (Gemini API)\n店"));
    EXPECT_EQ(details.toStdString(), "送信先: Google (Gemini API)\n店");
}

TEST_F(QtDialogsTest, UnsavedWorkQuestionOffersSaveDiscardAndCancel) {
    for (auto [label, expected] :
         {std::pair{"保存", SaveChoice::save}, std::pair{"保存しない", SaveChoice::discard},
          std::pair{"キャンセル", SaveChoice::cancel}}) {
        std::vector<std::string> labels;
        // The init-capture gives the handler a std::string of its own; before C++20 a structured
        // binding cannot be captured directly.
        when_modal<QMessageBox>([&, label = std::string(label)](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                labels.push_back(button->text().toStdString());
            // The whole text is compared because "保存" is also the beginning of "保存しない"; a prefix
            // match would press both.
            for (QAbstractButton* button : box->buttons())
                if (button->text().toStdString() == label) button->click();
        });
        EXPECT_EQ(dialogs.ask_save_changes("保存されていない変更があります。保存しますか？"),
                  expected);
        // The order of buttons in a QMessageBox depends on the platform's style, so the labels are
        // sorted first. By UTF-8 bytes the katakana label comes first and "保存" precedes its longer
        // form.
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, (std::vector<std::string>{"キャンセル", "保存", "保存しない"}));
    }
}

TEST_F(QtDialogsTest, TextPromptGivesTheEntryOrNothingWhenCancelled) {
    QString initial;
    QString title;
    // Stays false when no label has exactly the expected text, so the final check covers both the
    // wording and the plain format.
    bool plain_prompt = false;
    when_modal<QDialog>([&](QDialog* dialog) {
        title = dialog->windowTitle();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == "「<i>a</i>」の新しい名前:")
                plain_prompt = label->textFormat() == Qt::PlainText;
        auto* entry = dialog->findChild<QLineEdit*>();
        // Read before setText replaces it, since this is the old name the prompt must start with.
        initial = entry->text();
        entry->setText("新しい名前");
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dialogs.ask_text("名前変更", "「<i>a</i>」の新しい名前:", "古い名前"), "新しい名前");
    EXPECT_EQ(initial.toStdString(), "古い名前");
    EXPECT_EQ(title.toStdString(), "名前変更");
    EXPECT_TRUE(plain_prompt);

    when_modal<QDialog>([](QDialog* dialog) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    // Cancel gives nullopt even though the field held "x", which keeps a cancelled prompt distinct
    // from an accepted entry.
    EXPECT_EQ(dialogs.ask_text("名前変更", "新しい名前:", "x"), std::nullopt);
}

TEST_F(QtDialogsTest, FileDialogsUseTitleTypesStartFolderAndDefaultExtension) {
    testing::TempDir dir;
    FileDialogRequest request{"プロジェクトを保存",
                              {{"Moricca project", "*.moricca"}, {"All files", "*.*"}},
                              ".moricca",
                              dir.path()};
    QString title, suffix, folder;
    QStringList filters;
    when_modal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        folder = dialog->directory().absolutePath();
        // Typed without an extension, so that the default suffix has to complete it to
        // "2024.moricca".
        dialog->selectFile("2024");
        // QFileDialog declares accept protected, but it is public in QDialog; the call is virtual,
        // so the file dialog's override still runs.
        static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept, as its button
    });
    auto chosen = dialogs.ask_save_file(request);
    EXPECT_EQ(title.toStdString(), "プロジェクトを保存");
    EXPECT_EQ(filters, (QStringList{"Moricca project (*.moricca)", "All files (*)"}));
    // The request says ".moricca", while QFileDialog holds its suffix without the leading dot.
    EXPECT_EQ(suffix.toStdString(), "moricca");
    EXPECT_EQ(folder.toStdString(), dir.path().string());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.path() / "2024.moricca");

    when_modal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(
        dialogs.ask_open_file({"CSVファイルを選択", {{"CSV files", "*.csv"}}, "", dir.path()}),
        std::nullopt);
}

TEST_F(QtDialogsTest, SaveDialogOffersTheSuggestedFileName) {
    testing::TempDir dir;
    FileDialogRequest request{"現在のシートをエクスポート",
                              {{"CSV files", "*.csv"}, {"All files", "*.*"}},
                              ".csv",
                              dir.path(),
                              "4月明細.csv"};
    QStringList offered;
    when_modal<QFileDialog>([&](QFileDialog* dialog) {
        // Taken before accept and without any selectFile call here, so the name can only come from
        // the request.
        offered = dialog->selectedFiles();
        static_cast<QDialog*>(dialog)->accept();
    });
    auto chosen = dialogs.ask_save_file(request);
    EXPECT_EQ(offered, QStringList{QString::fromStdString((dir / "4月明細.csv").string())});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir / "4月明細.csv");
}

// The offered folders go to the history and the side bar; the dialog still starts
// in the request's folder.
TEST_F(QtDialogsTest, FileDialogsOfferTheRequestsFoldersInHistoryAndSideBar) {
    testing::TempDir dir;
    // The folders are created before the dialog opens, so the paths offered to it exist.
    std::filesystem::create_directories(dir / "明細");
    std::filesystem::create_directories(dir / "Downloads");
    FileDialogRequest request{"CSVファイルを選択", {{"CSV files", "*.csv"}}, "", dir.path()};
    request.offered_folders = {dir / "明細", dir / "Downloads"};
    auto qt_path = [](const std::filesystem::path& p) {
        return QString::fromStdString(p.string());
    };
    QStringList history;
    QList<QUrl> side_bar;
    QString folder;
    when_modal<QFileDialog>([&](QFileDialog* dialog) {
        history = dialog->history();
        side_bar = dialog->sidebarUrls();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_EQ(dialogs.ask_open_file(request), std::nullopt);
    EXPECT_EQ(folder, qt_path(dir.path()));
    EXPECT_TRUE(history.contains(qt_path(dir / "明細")));
    EXPECT_TRUE(history.contains(qt_path(dir / "Downloads")));
    // Stops the test before the indexing below if entries are missing. The start folder comes
    // first, then the offered folders in request order; further entries are allowed.
    ASSERT_GE(side_bar.size(), 3);
    EXPECT_EQ(side_bar[0], QUrl::fromLocalFile(qt_path(dir.path())));
    EXPECT_EQ(side_bar[1], QUrl::fromLocalFile(qt_path(dir / "明細")));
    EXPECT_EQ(side_bar[2], QUrl::fromLocalFile(qt_path(dir / "Downloads")));
}

TEST_F(QtDialogsTest, BusyCancelSetsTheFlagAtOnceAndWaitsForTheWork) {
    // Atomic because the work writes it on another thread; the flag below is plain because the
    // handler sets it on the window thread.
    std::atomic<bool> saw_cancel{false};
    bool still_open_after_cancel = false;
    when_modal<BusyDialog>([&](BusyDialog* busy) {
        EXPECT_EQ(busy->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(busy->cancel_button()->text().toStdString(), "キャンセル");
        busy->cancel_button()->click();
        // Escape or the frame cannot close it while the work runs.
        busy->reject();
        still_open_after_cancel = busy->isVisible();
    });
    // The loop waits at least 20 seconds in total if no cancel arrives; saw_cancel then stays
    // false and the test fails.
    dialogs.run_busy("AIで分類中...", [&](const std::atomic<bool>& cancelled) {
        // Bounded so that a broken cancel fails the test instead of hanging it.
        for (int i = 0; i < 20000 && !cancelled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saw_cancel = cancelled.load();
    });
    EXPECT_TRUE(saw_cancel);
    EXPECT_TRUE(still_open_after_cancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDialogsTest, BusyTextFollowsTheWork) {
    QString first, shown;
    when_modal<BusyDialog>([&](BusyDialog* busy) {
        // The work may already have replaced the text by now, so first can read "(1/3)" or
        // "(2/3)"; the later check therefore tests only the shared beginning.
        first = busy->text_label()->text();
        // Bounded so that a text that never arrives fails the test instead of hanging it.
        for (int i = 0; i < 5000 && busy->text_label()->text() != "AIで分類中... (2/3)"; ++i) {
            // This handler occupies the window thread, so events waiting there are handled only if
            // the loop processes them itself.
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        shown = busy->text_label()->text();
        // Releases the work, which otherwise keeps looping until its own limit.
        busy->cancel_button()->click();
    });
    dialogs.run_busy_with_progress(
        "AIで分類中... (1/3)", [](const std::atomic<bool>& cancelled, const BusyText& show_text) {
            show_text("AIで分類中... (2/3)");
            for (int i = 0; i < 20000 && !cancelled; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    EXPECT_TRUE(first.startsWith("AIで分類中... (")) << first.toStdString();
    EXPECT_EQ(shown.toStdString(), "AIで分類中... (2/3)");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDialogsTest, BusyWorkRunsOffTheWindowThreadAndItsErrorReachesTheCaller) {
    std::thread::id worker;
    dialogs.run_busy("待機中",
                     [&](const std::atomic<bool>&) { worker = std::this_thread::get_id(); });
    EXPECT_NE(worker, std::this_thread::get_id());
    // A default id belongs to no thread and would also differ from the current one, so this proves
    // that the work really ran.
    EXPECT_NE(worker, std::thread::id{});

    // The exception is thrown on the worker and has to surface from run_busy in the calling
    // thread, with the busy dialog gone afterwards.
    EXPECT_THROW(
        dialogs.run_busy(
            "待機中", [](const std::atomic<bool>&) { throw std::runtime_error("接続できません"); }),
        std::runtime_error);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDialogsTest, ReviewIsShownModalOverTheMainWindowAndReturnsAtOnce) {
    int approvals = 0;
    // The callback adds up the approved entries. It must not run before approval, so the count is
    // 0 after show_review returns and 1 once the single item is approved.
    dialogs.show_review({{"店", "食費", true, true, {}}}, [&](const ai::ApprovedMap& approved) {
        approvals += static_cast<int>(approved.size());
        return true;
    });
    auto* review = qobject_cast<ai::gui::ReviewDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->parentWidget(), &main_window);
    EXPECT_TRUE(review->isVisible());
    EXPECT_EQ(approvals, 0);

    // A box opened while the review is open belongs to the review.
    QWidget* parent = nullptr;
    when_modal<QMessageBox>([&](QMessageBox* box) {
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.show(app::warning_message("承認された項目がありません"));
    EXPECT_EQ(parent, review);

    // QPointer turns null when its object is destroyed, so it can be tested after the dialog is
    // gone, unlike the raw pointer.
    QPointer<ai::gui::ReviewDialog> guard(review);
    review->approve_button()->click();
    EXPECT_EQ(approvals, 1);
    QApplication::processEvents();
    // processEvents does not carry out deleteLater requests, so the deferred deletions are
    // delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());  // closed and gone
}

TEST_F(QtDialogsTest, TotalsAreShownModalOverTheMainWindowAndGoneWhenClosed) {
    TotalsView view;
    view.title = "科目別集計 - a";
    view.headings = {"科目", "件数"};
    view.rows = {{"🍴 食費", "1"}, {"合計", "1"}};
    view.payment_bars = {{"🍴 食費", 100}};
    // Returns while the dialog is still open, so no handler is needed and the dialog can be
    // inspected directly.
    dialogs.show_kamoku_totals(view);
    auto* totals = qobject_cast<TotalsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->parentWidget(), &main_window);
    EXPECT_EQ(totals->windowTitle().toStdString(), "科目別集計 - a");
    EXPECT_EQ(totals->table()->rowCount(), 2);

    QPointer<TotalsDialog> guard(totals);
    totals->close_button()->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(Translations, StandardButtonsReadJapanese) {
    // The application object must already exist when this test runs, because instance() is
    // dereferenced directly.
    QCoreApplication& application = *QCoreApplication::instance();
    ASSERT_TRUE(install_japanese_translations(application));
    // Built after the translators are installed, so its button texts are looked up through them.
    QMessageBox box(QMessageBox::Question, "確認", "?", QMessageBox::Yes | QMessageBox::No);
    // Looks for the word inside the text, since a button's text may also carry a shortcut marker
    // such as "(&Y)".
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains("はい"))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains("いいえ"));
    // Other tests read Qt's own texts as they are without translations.
    for (QTranslator* translator : application.findChildren<QTranslator*>()) {
        // findChildren returned a separate list, so deleting a translator, which also removes it
        // from the application's children, does not disturb the loop.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

}  // namespace
}  // namespace moricca::app::gui
