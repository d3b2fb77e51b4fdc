// moricca-cli export: the window's exports, byte for byte, to a file or standard output.
#include <gtest/gtest.h>

#include "export/sheet_export.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using namespace moricca::testing;
using moricca::app::Commands;

namespace {

const std::string BOM = "\xEF\xBB\xBF";

struct CliExport : ::testing::Test {
    TempDir dir;
    std::filesystem::path csv;

    void SetUp() override {
        dir.write("kamoku.txt",
                  "[食費=スーパーあおば]\n"
                  "[通信費=ひかり通信]\n"
                  "[売上高=ミナミ]\n");
        dir.write("kamokuset.txt",
                  "[支出]\n食費=🍴\n通信費=📡\n"
                  "[収入]\n売上高=💰\n");
        csv = dir.write("card.csv",
                        "利用日,ご利用店名,お支払金額,お預り金額\n"
                        "2024/04/01,スーパーあおば 北口店,\"1,200\",\n"
                        "2024/04/02,\"レストラン, \"\"風月\"\"\",\"3,400\",\n"
                        "2024/04/03,ひかり通信 月額,\"5,280\",\n"
                        "2024/04/05,振込 カ)ミナミ,,\"50,000\"\n"
                        "2024/04/08,スーパーあおば,nan,\n");
    }

    CliResult cli(std::vector<std::string> args) {
        args.push_back("--dir");
        args.push_back(dir.path().string());
        return run_cli(args);
    }
};

TEST_F(CliExport, SheetGoesToStandardOutputWithTheStatusOnStandardError) {
    auto result = cli({"export", "sheet", csv.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, BOM +
                              "科目,利用日,ご利用店名,お支払金額,お預り金額\r\n"
                              "食費,2024/04/01,スーパーあおば 北口店,\"1,200\",\r\n"
                              "未分類,2024/04/02,\"レストラン, \"\"風月\"\"\",\"3,400\",\r\n"
                              "通信費,2024/04/03,ひかり通信 月額,\"5,280\",\r\n"
                              "売上高,2024/04/05,振込 カ)ミナミ,,\"50,000\"\r\n"
                              "食費,2024/04/08,スーパーあおば,nan,\r\n");
    EXPECT_TRUE(result.err.ends_with("標準出力 にエクスポートしました\n")) << result.err;
}

TEST_F(CliExport, ChosenColumnsAreWrittenInDisplayOrder) {
    auto result = cli({"export", "columns", csv.string(), "--columns", "3,1,3"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, BOM +
                              "利用日,お支払金額\r\n"
                              "2024/04/01,\"1,200\"\r\n"
                              "2024/04/02,\"3,400\"\r\n"
                              "2024/04/03,\"5,280\"\r\n"
                              "2024/04/05,\r\n"
                              "2024/04/08,nan\r\n");
}

TEST_F(CliExport, SummarySaysHowManyCellsItLeftOut) {
    auto result = cli({"export", "summary", csv.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, BOM +
                              "科目,区分,件数,支出合計,収入合計,差引\r\n"
                              "通信費,支出,1,5280,0,-5280\r\n"
                              "食費,支出,2,1200,0,-1200\r\n"
                              "売上高,収入,1,0,50000,50000\r\n"
                              "未分類,未分類,1,3400,0,-3400\r\n"
                              "合計,,5,9880,50000,40120\r\n");
    EXPECT_NE(result.err.find(
                  "標準出力 にエクスポートしました (金額と読めないセル1個は集計に含めていません)"),
              std::string::npos)
        << result.err;
}

TEST_F(CliExport, WritesToAFileTheBytesTheWindowWrites) {
    struct Case {
        const char* kind;
        void (Commands::*command)();
    };
    for (Case c : {Case{"sheet", &Commands::export_current_csv},
                   Case{"columns", &Commands::export_selected_columns_csv},
                   Case{"summary", &Commands::export_kamoku_summary_csv}}) {
        SCOPED_TRACE(c.kind);
        const auto from_cli = dir / (std::string(c.kind) + "-cli.csv");
        auto result = cli({"export", c.kind, csv.string(), "-o", from_cli.string()});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find(from_cli.filename().string() + " にエクスポートしました"),
                  std::string::npos)
            << result.err;

        AppHarness h(dir.path());
        h.commands.start_up();
        h.commands.load_csv_file(csv);
        const auto from_window = dir / (std::string(c.kind) + "-window.csv");
        h.dialogs.save_answers.push_back(from_window);
        (h.commands.*c.command)();
        EXPECT_EQ(slurp(from_cli), slurp(from_window));
    }
}

TEST_F(CliExport, NothingToWriteAndFailedWritesAreFailedInputs) {
    auto no_column = cli({"export", "columns", csv.string(), "--columns", ""});
    EXPECT_EQ(no_column.exit_code, 1);
    EXPECT_TRUE(no_column.out.empty());
    EXPECT_NE(no_column.err.find(moricca::exports::NO_COLUMN_CHOSEN_WARNING), std::string::npos)
        << no_column.err;

    auto plain = dir.write("plain.csv", "日付,摘要,金額\n1/1,店,100\n");
    auto no_amount = cli({"export", "summary", plain.string()});
    EXPECT_EQ(no_amount.exit_code, 1);
    EXPECT_NE(no_amount.err.find("totalling.txt"), std::string::npos) << no_amount.err;

    auto empty_project = dir.write("empty.moricca", R"({"datasets": {}})");
    auto no_dataset = cli({"export", "sheet", empty_project.string()});
    EXPECT_EQ(no_dataset.exit_code, 1);
    EXPECT_NE(no_dataset.err.find("データセットが選択されていません"), std::string::npos);

    auto unwritable = cli({"export", "sheet", csv.string(), "-o", (dir / "no/such.csv").string()});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_NE(unwritable.err.find("エクスポートに失敗: "), std::string::npos) << unwritable.err;
}

TEST_F(CliExport, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"export"},
        {"export", "all", csv.string()},
        {"export", "sheet"},
        {"export", "sheet", csv.string(), csv.string()},
        {"export", "sheet", csv.string(), "--columns", "1"},
        {"export", "columns", csv.string(), "--columns", "1,x"},
        {"export", "columns", csv.string(), "--columns", "1,"},
        {"export", "columns", csv.string(), "--columns", "-1"},
        {"export", "columns", csv.string(), "--columns", "5"},
        {"export", "summary", csv.string(), "-o"},
    };
    for (const auto& args : cases) {
        auto result = cli(args);
        EXPECT_EQ(result.exit_code, 2) << ::testing::PrintToString(args) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

}  // namespace
