#include <gtest/gtest.h>

#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using namespace moricca::testing;

namespace {
const char* const RULES =
    "# Moricca 科目定義ファイル\n"
    "[食費=スーパーあおば]\n"
    "[通信費=ひかり通信]\n";
}  // namespace

TEST(CliShow, WritesTheSheetAsTheWindowShowsIt) {
    TempDir dir;
    dir.write("kamoku.txt", RULES);
    auto csv = dir.write("card.csv",
                         "利用日,ご利用店名,ご利用金額\n"
                         "2024/01/05,スーパーあおば 北口店,1200\n"
                         "2024/01/06,\"レストラン, 風月庵\",3400\n"
                         ",,\n"
                         "2024/01/07,ひかり通信 月額料金,5000\n");
    auto result = run_cli({"show", csv.string(), "--dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "科目,利用日,ご利用店名,ご利用金額\n"
              "🍴 食費,2024/01/05,スーパーあおば 北口店,1200\n"
              "未分類,2024/01/06,\"レストラン, 風月庵\",3400\n"
              "📡 通信費,2024/01/07,ひかり通信 月額料金,5000\n");
    EXPECT_NE(result.err.find("「card」を読み込みました (3行, encoding: utf-8-sig)"),
              std::string::npos)
        << result.err;
}

TEST(CliShow, OwnAccountColumnAndChosenDatasetOfAProject) {
    TempDir dir;
    dir.write("kamoku.txt", RULES);
    auto project = dir.write("books.moricca",
                             R"({"datasets": {
                                  "first": {"headers": ["a"], "data": [["1"]]},
                                  "second": {"headers": ["日付", "科目", "金額"],
                                             "data": [["1/5", "食費", "100", "extra"], ["1/6"]]}
                                }})");
    auto result =
        run_cli({"show", project.string(), "--dataset", "second", "--dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "日付,科目,金額\n1/5,🍴 食費,100\n1/6,,\n");
    EXPECT_NE(result.err.find("「second」を表示中"), std::string::npos) << result.err;
}

TEST(CliShow, FailuresAndUsage) {
    TempDir dir;
    EXPECT_EQ(run_cli({"show"}).exit_code, 2);
    EXPECT_EQ(run_cli({"show", "a.csv", "--bogus"}).exit_code, 2);
    auto missing = run_cli({"show", (dir / "missing.csv").string(), "--dir", dir.path().string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("CSVの読み込みに失敗: "), std::string::npos) << missing.err;
    auto csv = dir.write("a.csv", "x\n1\n");
    auto unknown =
        run_cli({"show", csv.string(), "--dataset", "nope", "--dir", dir.path().string()});
    EXPECT_EQ(unknown.exit_code, 1);
}

// A long sheet is turned into text in pieces on two threads; the rows still come out
// whole and in order, across the pieces and at the end of the last, short one.
TEST(CliShow, ALongSheetComesOutWholeAndInOrder) {
    TempDir dir;
    dir.write("kamoku.txt", RULES);
    std::string csv = "利用日,ご利用店名,ご利用金額\n";
    std::string expected = "科目,利用日,ご利用店名,ご利用金額\n";
    for (int row = 0; row < 100'003; ++row) {
        const std::string n = std::to_string(row);
        if (row % 3 == 0) {
            csv += "2024/01/05,スーパーあおば " + n + "号店," + n + "\n";
            expected += "🍴 食費,2024/01/05,スーパーあおば " + n + "号店," + n + "\n";
        } else {
            csv += "2024/01/06,\"店, \"\"" + n + "\"\"\"," + n + "\n";
            expected += "未分類,2024/01/06,\"店, \"\"" + n + "\"\"\"," + n + "\n";
        }
    }
    auto result =
        run_cli({"show", dir.write("long.csv", csv).string(), "--dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.out == expected)
        << "output of " << result.out.size() << " bytes, " << expected.size() << " expected";
}
