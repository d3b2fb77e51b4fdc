// The three CSV exports from the menu: what each asks, what it writes byte for byte,
// what it says, and what it leaves alone when it cannot write.
#include <gtest/gtest.h>

#include <cerrno>

#include "datasets/row_order.hpp"
#include "export/sheet_export.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

namespace moricca::app {
namespace {

using testing::AppAccess;
using testing::AppHarness;
using testing::put_dataset;
using testing::slurp;
using testing::TempDir;

// The UTF-8 byte order mark, which the expected files start with. It has to stay above SHEET_BYTES
// and TOTALS_BYTES: constants built at run time are initialised in the order they are defined, and
// both are built from it.
const std::string BOM = "\xEF\xBB\xBF";

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare the same
    // way on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// Fails the way rename does, with -1 and the reason in errno, and touches no file.
int failing_rename(const char*, const char*) {
    errno = EBUSY;
    return -1;
}

/// A card statement shown with its computed account column: accounts in every group,
/// cells that need quoting, a short row, a row longer than the headings, an inf.
struct ExportFixture : ::testing::Test {
    TempDir dir;
    // Members are built in the order they are declared, so dir has to stay above h, whose
    // initialiser uses its path. The harness is also destroyed first, while its folder is still
    // there.
    AppHarness h{dir.path()};

    void SetUp() override {
        State& state = h.state();
        // A row gets the account whose keyword occurs in its text, so "スーパーあおば 北口店" falls under
        // 食費. The restaurant row and the row with only a date match no keyword and come out as
        // 未分類.
        state.kamoku_data["食費"] = {"スーパーあおば"};
        state.kamoku_data["通信費"] = {"ひかり通信"};
        state.kamoku_data["売上高"] = {"ミナミ"};
        state.kamoku_data["カード引落"] = {"カード引落"};
        state.KAMOKU_TYPES.set("食費", "expense");
        state.KAMOKU_TYPES.set("通信費", "expense");
        state.KAMOKU_TYPES.set("売上高", "income");
        // An excluded account keeps its own line in the summary, but its 30,000 stays out of the
        // 合計 line.
        state.KAMOKU_TYPES.set("カード引落", "excluded");
        put_dataset(h.app, "4月明細", {"利用日", "ご利用店名", "お支払金額", "お預り金額"},
                    {
                        {"2024/04/01", "スーパーあおば 北口店", "1,200", ""},
                        {"2024/04/02", "レストラン, \"風月\"\n2F", "3,400", ""},
                        {"2024/04/03", "ひかり通信 月額", "5,280", ""},
                        {"2024/04/05", "振込 カ)ミナミ", "", "50,000"},
                        {"2024/04/06", "カード引落 ABC", "30,000", ""},
                        {"2024/04/07"},
                        {"2024/04/08", "スーパーあおば", "inf", "", "余分"},
                    });
        h.app.render_table();
    }

    /// Runs an export command that writes to `name` in the folder.
    std::filesystem::path export_as(void (Commands::*command)(), const std::string& name) {
        auto path = dir / name;
        // The answer is queued before the command runs, because the command asks for its file
        // while it is running.
        h.dialogs.save_answers.push_back(path);
        (h.commands.*command)();
        return path;
    }
};

// Rows end in CRLF, while the line break inside the shop name stays a bare LF within quotes, and
// quotes in a cell are doubled. Each row is fitted to the five headings: the row holding only a
// date gets three empty cells after it, and the sixth cell, "余分", is dropped. The "inf" cell is
// written as it stands.
const std::string SHEET_BYTES = BOM +
                                "科目,利用日,ご利用店名,お支払金額,お預り金額\r\n"
                                "食費,2024/04/01,スーパーあおば 北口店,\"1,200\",\r\n"
                                "未分類,2024/04/02,\"レストラン, \"\"風月\"\"\n2F\",\"3,400\",\r\n"
                                "通信費,2024/04/03,ひかり通信 月額,\"5,280\",\r\n"
                                "売上高,2024/04/05,振込 カ)ミナミ,,\"50,000\"\r\n"
                                "カード引落,2024/04/06,カード引落 ABC,\"30,000\",\r\n"
                                "未分類,2024/04/07,,,\r\n"
                                "食費,2024/04/08,スーパーあおば,inf,\r\n";

// 食費 counts two rows but sums to 1200, since "inf" is not read as an amount. The last line leaves
// out the 集計外 account: 1+2+1+2 = 6 rows, 5280+1200+3400 = 9880 paid, and 50000-9880 = 40120 as the
// balance.
const std::string TOTALS_BYTES = BOM +
                                 "科目,区分,件数,支出合計,収入合計,差引\r\n"
                                 "通信費,支出,1,5280,0,-5280\r\n"
                                 "食費,支出,2,1200,0,-1200\r\n"
                                 "売上高,収入,1,0,50000,50000\r\n"
                                 "未分類,未分類,2,3400,0,-3400\r\n"
                                 "カード引落,集計外,1,30000,0,-30000\r\n"
                                 "合計,,6,9880,50000,40120\r\n";

TEST_F(ExportFixture, CurrentSheetIsWrittenWithPlainAccountsAndSaidOnTheStatusLine) {
    auto path = export_as(&Commands::export_current_csv, "out.csv");
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(slurp(path), SHEET_BYTES);
    EXPECT_EQ(h.app.status().text, "out.csv にエクスポートしました");
    EXPECT_EQ(h.app.status().kind, StatusKind::success);
}

TEST_F(ExportFixture, SelectedColumnsAreTheCheckedOnesInDisplayOrder) {
    // Indexes count the columns as displayed, so 0 is the computed 科目 column and 3 is お支払金額, the
    // third column of the dataset itself.
    h.app.set_column_checked(0, false);
    h.app.set_column_checked(3, false);
    auto path = export_as(&Commands::export_selected_columns_csv, "cols.csv");
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(slurp(path), BOM +
                               "利用日,ご利用店名,お預り金額\r\n"
                               "2024/04/01,スーパーあおば 北口店,\r\n"
                               "2024/04/02,\"レストラン, \"\"風月\"\"\n2F\",\r\n"
                               "2024/04/03,ひかり通信 月額,\r\n"
                               "2024/04/05,振込 カ)ミナミ,\"50,000\"\r\n"
                               "2024/04/06,カード引落 ABC,\r\n"
                               "2024/04/07,,\r\n"
                               "2024/04/08,スーパーあおば,\r\n");
    EXPECT_EQ(h.app.status().text, "cols.csv にエクスポートしました");

    // With every box on (as after a redraw) it is the whole sheet.
    h.app.render_table();
    EXPECT_EQ(slurp(export_as(&Commands::export_selected_columns_csv, "all.csv")), SHEET_BYTES);
}

TEST_F(ExportFixture, SummaryTotalsTheShownAccountsAndCountsWhatItLeftOut) {
    auto path = export_as(&Commands::export_kamoku_summary_csv, "sum.csv");
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(slurp(path), TOTALS_BYTES);
    // The one cell is the "inf" of 2024/04/08. Blank amounts, such as those of the row holding
    // only a date, are not counted as unreadable.
    EXPECT_EQ(h.app.status().text,
              "sum.csv にエクスポートしました (金額と読めないセル1個は集計に含めていません)");
    EXPECT_EQ(h.app.status().kind, StatusKind::success);
}

TEST_F(ExportFixture, SaveDialogNamesTheExportAndSuggestsAFileAfterTheDataset) {
    struct Case {
        void (Commands::*command)();
        const char* title;
        const char* file_name;
    };
    const Case cases[] = {
        {&Commands::export_selected_columns_csv, "選択列のCSVエクスポート", "4月明細_選択列.csv"},
        {&Commands::export_current_csv, "現在のシートをエクスポート", "4月明細.csv"},
        {&Commands::export_kamoku_summary_csv, "科目別集計のエクスポート",
         "4月明細_科目別集計.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        h.dialogs.file_requests.clear();
        // An answer of nullopt is the user cancelling the dialog, so the request can be examined
        // without a file being written.
        h.dialogs.save_answers.push_back(std::nullopt);
        // Taken before the command so that the check at the end of the loop shows a cancelled
        // export leaves the status line alone.
        const std::string status = h.app.status().text;
        (h.commands.*c.command)();
        ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
        const FileDialogRequest& r = h.dialogs.file_requests[0];
        EXPECT_EQ(r.title, c.title);
        ASSERT_EQ(r.types.size(), 2u);
        EXPECT_EQ(r.types[0].label, "CSV files");
        EXPECT_EQ(r.types[0].pattern, "*.csv");
        EXPECT_EQ(r.types[1].label, "All files");
        EXPECT_EQ(r.types[1].pattern, "*.*");
        EXPECT_EQ(r.default_extension, ".csv");
        EXPECT_EQ(r.start_dir, dir.path());
        EXPECT_EQ(r.file_name, c.file_name);
        // Cancelled: nothing written, nothing said.
        EXPECT_TRUE(h.dialogs.messages.empty());
        EXPECT_EQ(h.app.status().text, status);
    }
    // After all three cancelled exports the folder is still empty, without even a temporary file.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_F(ExportFixture, SuggestedNameReplacesSlashesOfTheDatasetName) {
    // Kept as it is, the slash would be read as a folder separator, and the suggestion would mean
    // a file "04.csv" in a folder "2024".
    put_dataset(h.app, "2024/04", {"a"}, {{"1"}});
    h.app.render_table();
    EXPECT_EQ(h.app.export_file_name(ExportKind::current_sheet), "2024_04.csv");
}

TEST_F(ExportFixture, WithoutACurrentDatasetEveryExportWarnsBeforeAskingForAFile) {
    // Three ways to have no dataset: none set, an empty name, and a name the store does not hold.
    // All of them have to end in the same warning.
    for (std::optional<std::string> current :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"無い"}}) {
        h.state().current_dataset = current;
        for (auto command : {&Commands::export_selected_columns_csv, &Commands::export_current_csv,
                             &Commands::export_kamoku_summary_csv}) {
            h.dialogs.messages.clear();
            (h.commands.*command)();
            ASSERT_EQ(h.dialogs.messages.size(), 1u);
            EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::warning);
            EXPECT_EQ(h.dialogs.messages[0].title, "警告");
            EXPECT_EQ(h.dialogs.messages[0].text, "データセットが選択されていません");
        }
    }
    EXPECT_TRUE(h.dialogs.file_requests.empty());
}

TEST_F(ExportFixture, NoColumnCheckedWarnsAndWritesNothing) {
    // Five columns: the computed account column and the four of the dataset.
    for (std::size_t column = 0; column < 5; ++column) h.app.set_column_checked(column, false);
    h.commands.export_selected_columns_csv();
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::warning);
    EXPECT_EQ(h.dialogs.messages[0].text, exports::NO_COLUMN_CHOSEN_WARNING);
    EXPECT_TRUE(h.dialogs.file_requests.empty());
    // The operation itself refuses too, so no caller can write an empty file.
    EXPECT_FALSE(h.app.export_to(dir / "x.csv", ExportKind::selected_columns));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_F(ExportFixture, NoAmountColumnWarnsWithTheKeywordsAndWritesNothing) {
    // Neither keyword occurs in a heading of the statement, so no payment or income column can be
    // found. Both lists have to be replaced, as one matching column might be enough for totals.
    h.state().payment_keywords = {"引出"};
    h.state().income_keywords = {"預入"};
    h.commands.export_kamoku_summary_csv();
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::warning);
    EXPECT_EQ(h.dialogs.messages[0].text, exports::no_amount_column_warning({{"引出"}, {"預入"}}));
    // The comparison above uses the same function that builds the message, so it would still pass
    // if the text lost its keywords or the name of the settings file. These two checks look at the
    // words themselves.
    EXPECT_NE(h.dialogs.messages[0].text.find("「引出」"), std::string::npos);
    EXPECT_NE(h.dialogs.messages[0].text.find("totalling.txt"), std::string::npos);
    EXPECT_TRUE(h.dialogs.file_requests.empty());
    EXPECT_FALSE(h.app.export_to(dir / "x.csv", ExportKind::kamoku_summary));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST_F(ExportFixture, FailedWriteLeavesTheEarlierFileWholeAndSaysWhy) {
    const auto path = dir.write("out.csv", "earlier export");
    // A known text, so that the check further down can tell an untouched status line from a
    // rewritten one.
    h.app.set_status("前のまま");
    auto previous = text::detail::set_rename_for_testing(failing_rename);
    h.dialogs.save_answers.push_back(path);
    h.commands.export_current_csv();
    // The replacement is held outside the fixture and would stay in force for later tests. It is
    // put back before the first ASSERT, which leaves the function when it fails.
    text::detail::set_rename_for_testing(previous);

    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
    EXPECT_EQ(h.dialogs.messages[0].title, "エラー");
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the prefix. The size check after it makes sure a reason follows.
    EXPECT_EQ(h.dialogs.messages[0].text.rfind("エクスポートに失敗: ", 0), 0u)
        << h.dialogs.messages[0].text;
    EXPECT_GT(h.dialogs.messages[0].text.size(), std::string("エクスポートに失敗: ").size());
    EXPECT_EQ(slurp(path), "earlier export");
    // The new contents had no file to end up in, so nothing but the earlier export may remain, and
    // no temporary file beside it.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(h.app.status().text, "前のまま");

    // A folder that does not exist fails the same way.
    h.dialogs.save_answers.push_back(dir / "nowhere" / "out.csv");
    h.commands.export_kamoku_summary_csv();
    ASSERT_EQ(h.dialogs.messages.size(), 2u);
    EXPECT_EQ(h.dialogs.messages[1].text.rfind("エクスポートに失敗: ", 0), 0u);
}

TEST_F(ExportFixture, RowsFollowTheSheetsCurrentOrder) {
    auto record = h.state().datasets.find_shared("4月明細");
    // Column 0 here is 利用日 in the dataset's own data, not the account column that the sheet shows
    // first. Sorting it in descending order puts 2024/04/08 at the top and 2024/04/01 last.
    record->data.reorder_rows(
        datasets::cell_sort_order(record->data, 0, datasets::SortDirection::descending));
    h.app.render_table();
    auto path = export_as(&Commands::export_current_csv, "sorted.csv");
    std::string bytes = slurp(path);
    EXPECT_LT(bytes.find("2024/04/08"), bytes.find("2024/04/07"));
    EXPECT_LT(bytes.find("2024/04/02"), bytes.find("2024/04/01"));
    EXPECT_TRUE(bytes.ends_with("\r\n食費,2024/04/01,スーパーあおば 北口店,\"1,200\",\r\n"));
}

TEST_F(ExportFixture, OwnAccountColumnIsWrittenAsTheDatasetHoldsIt) {
    // This dataset brings its own 科目 column, so no computed one is put in front. Rows are still
    // fitted to the headings: "extra" is dropped and the row holding only "1/6" is padded.
    put_dataset(h.app, "own", {"日付", "科目", "支払金額"},
                {{"1/5", "食費", "100", "extra"}, {"1/6"}, {"1/7", "食費", "1,000.5"}});
    h.app.render_table();
    EXPECT_EQ(slurp(export_as(&Commands::export_current_csv, "own.csv")),
              BOM + "日付,科目,支払金額\r\n1/5,食費,100\r\n1/6,,\r\n1/7,食費,\"1,000.5\"\r\n");
    // 100 + 1,000.5 gives 1,100.50, written with two decimals and a thousands separator and
    // therefore quoted, unlike the whole amounts in TOTALS_BYTES. The row with a blank account
    // gets a line of its own with an empty name and counts towards the 3 rows of the total.
    EXPECT_EQ(slurp(export_as(&Commands::export_kamoku_summary_csv, "own_sum.csv")),
              BOM +
                  "科目,区分,件数,支出合計,収入合計,差引\r\n"
                  "食費,支出,2,\"1,100.50\",0,\"-1,100.50\"\r\n"
                  ",,1,0,0,0\r\n"
                  "合計,,3,\"1,100.50\",0,\"-1,100.50\"\r\n");
}

TEST_F(ExportFixture, AnExportOfADatasetTheSheetDoesNotShowYetRedrawsFirst) {
    // Adds a new current dataset without drawing it, so the sheet still shows 4月明細 when the export
    // starts.
    put_dataset(h.app, "次", {"摘要"}, {{"ひかり通信"}});
    auto path = export_as(&Commands::export_current_csv, "next.csv");
    EXPECT_EQ(slurp(path), BOM + "科目,摘要\r\n通信費,ひかり通信\r\n");
    // The redraw has to leave the sheet on the new record, not merely write the right file.
    EXPECT_EQ(h.app.sheet().dataset, h.state().datasets.find_shared("次"));
}

// --- the totals dialog ---------------------------------------------------------------

TEST_F(ExportFixture, TotalsDialogShowsGroupedTotalsWithSymbolsAndPaymentsLargestFirst) {
    h.commands.show_kamoku_totals();
    EXPECT_TRUE(h.dialogs.messages.empty());
    ASSERT_EQ(h.dialogs.totals_shown.size(), 1u);
    const TotalsView& view = h.dialogs.totals_shown[0];
    using Row = std::vector<std::string>;
    EXPECT_EQ(view.title, "科目別集計 - 4月明細");
    EXPECT_EQ(view.headings, (Row{"科目", "区分", "件数", "支出合計", "収入合計", "差引"}));
    // The same figures and order as TOTALS_BYTES, with thousands separators and a symbol before
    // the account names, except for 未分類. The bars below are ordered by payment alone, so 未分類 with
    // 3400 comes before 食費 with 1200 although its group is listed later.
    EXPECT_EQ(view.rows, (std::vector<Row>{
                             {"📡 通信費", "支出", "1", "5,280", "0", "-5,280"},
                             {"🍴 食費", "支出", "2", "1,200", "0", "-1,200"},
                             {"💰 売上高", "収入", "1", "0", "50,000", "50,000"},
                             {"未分類", "未分類", "2", "3,400", "0", "-3,400"},
                             {"・ カード引落", "集計外", "1", "30,000", "0", "-30,000"},
                             {"合計", "", "6", "9,880", "50,000", "40,120"},
                         }));
    // Accounts outside the totals and accounts without payments have no bar.
    EXPECT_EQ(view.payment_bars, (std::vector<TotalsView::Bar>{
                                     {"📡 通信費", 5280}, {"未分類", 3400}, {"🍴 食費", 1200}}));
    EXPECT_EQ(view.note, "(金額と読めないセル1個は集計に含めていません)");
    EXPECT_TRUE(h.dialogs.file_requests.empty());
}

TEST_F(ExportFixture, TotalsDialogWarnsAsTheSummaryExportDoes) {
    h.state().payment_keywords = {"引出"};
    h.state().income_keywords = {"預入"};
    h.commands.show_kamoku_totals();
    // The first call has a dataset but no amount column, the second has no dataset at all, so the
    // two messages come in that order.
    h.state().current_dataset.reset();
    h.commands.show_kamoku_totals();
    ASSERT_EQ(h.dialogs.messages.size(), 2u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::warning);
    EXPECT_NE(h.dialogs.messages[0].text.find("「引出」"), std::string::npos);
    EXPECT_EQ(h.dialogs.messages[1].text, "データセットが選択されていません");
    EXPECT_TRUE(h.dialogs.totals_shown.empty());
}

}  // namespace
}  // namespace moricca::app
