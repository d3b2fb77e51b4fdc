// moricca-cli show --sort, merge and tidy: the window's operations without dialogs.
#include <gtest/gtest.h>

#include "datasets/project_file.hpp"
#include "support/rows.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using namespace moricca::testing;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct CliSheet : ::testing::Test {
    TempDir dir;
    CliResult run(std::vector<std::string> args) {
        args.push_back("--dir");
        args.push_back(dir.path().string());
        return run_cli(args);
    }
};

TEST_F(CliSheet, ShowSortsAsOneOrTwoHeadingClicks) {
    dir.write("kamoku.txt", "[食費=あおば]\n");
    auto csv = dir.write("card.csv", "日付,店名,金額\n1/5,あおば,1200\n1/6,風月,\n1/7,光,-5\n");
    struct Case {
        std::vector<std::string> options;
        const char* out;
    };
    for (const Case& c : {
             Case{{"--sort", "3"},
                  "科目,日付,店名,金額\n未分類,1/7,光,-5\n🍴 食費,1/5,あおば,1200\n"
                  "未分類,1/6,風月,\n"},
             Case{{"--sort", "3", "--desc"},
                  "科目,日付,店名,金額\n未分類,1/6,風月,\n🍴 食費,1/5,あおば,1200\n"
                  "未分類,1/7,光,-5\n"},
             // 未 (U+672A) before 食 (U+98DF); descending keeps 1/6 before 1/7.
             Case{{"--desc", "--sort", "0"},
                  "科目,日付,店名,金額\n🍴 食費,1/5,あおば,1200\n未分類,1/6,風月,\n"
                  "未分類,1/7,光,-5\n"},
         }) {
        std::vector<std::string> args{"show", csv.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliResult result = run(args);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out) << c.options[1];
        EXPECT_TRUE(contains(result.err, "「card」を表示中 (3行, 1行分類済み)")) << result.err;
    }
}

TEST_F(CliSheet, ShowSortUsageAndFailure) {
    auto csv = dir.write("a.csv", "x\n1\n");
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--desc"},
                                                    {"--sort"},
                                                    {"--sort", "x"},
                                                    {"--sort", "-1"},
                                                    {"--sort", "1x"},
                                                    {"--sort", "99999999999999999999"},
                                                    {"--sort", "1", "--sort", "1"}}) {
        std::vector<std::string> args{"show", csv.string()};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(run(args).exit_code, 2) << options.back();
    }
    CliResult missing = run({"show", csv.string(), "--sort", "2"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(contains(missing.err, "ソート中にエラーが発生しました: ")) << missing.err;
    EXPECT_EQ(missing.out, "");
}

TEST_F(CliSheet, MergeWritesTheMergedViewOfEveryDatasetInNameOrder) {
    auto b = dir.write("abc_02.csv", "日付,2月 ご利用金額,店名,備考\n2/1,200,店B,メモ\n");
    auto a = dir.write("ABC_01.csv", "日付,1月 ご利用金額,店名\n1/5,100,店A\n");
    CliResult result = run({"merge", b.string(), a.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "科目,ソースファイル,日付,ご利用金額,店名,備考\n"
              "未分類,ABC_01,1/5,100,店A,\n"
              "未分類,abc_02,2/1,200,店B,メモ\n");
    EXPECT_TRUE(contains(result.err, "「_統合ビュー」を表示中 (2個のデータを統合)")) << result.err;
}

TEST_F(CliSheet, MergeOfAProjectAndAStatementSavesTheWholeStore) {
    auto project = dir.write("p.moricca",
                             R"({"datasets": {
                                  "x_1": {"headers": ["a"], "data": [["1"], []]},
                                  "_統合ビュー": {"headers": ["old"], "data": [["old"]]},
                                  "_自分用": {"headers": ["b"], "data": [["2"]]}
                                }})");
    auto csv = dir.write("x_2.csv", "a\n3\n");
    auto out = dir / "out.moricca";
    CliResult result = run({"merge", project.string(), csv.string(), "-o", out.string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    moricca::datasets::Store saved = moricca::datasets::read_project_file(out);
    EXPECT_EQ(saved.names(), (std::vector<std::string>{"x_1", "_統合ビュー", "_自分用", "x_2"}));
    EXPECT_EQ(rows_of(saved.find("_統合ビュー")->data),
              (Rows{{"x_1", "1"}, {"x_1", ""}, {"x_2", "3"}}));
    EXPECT_EQ(saved.find("_統合ビュー")->hash, "");
    EXPECT_TRUE(contains(result.err, "プロジェクトを保存しました: out.moricca")) << result.err;
}

TEST_F(CliSheet, MergeRefusals) {
    auto a = dir.write("abc_1.csv", "x\n1\n");
    auto b = dir.write("xyz_1.csv", "x\n2\n");
    CliResult companies = run({"merge", a.string(), b.string()});
    EXPECT_EQ(companies.exit_code, 1);
    EXPECT_TRUE(contains(companies.err, "複数社の明細は同時に開けません。")) << companies.err;
    EXPECT_EQ(companies.out, "");

    auto views = dir.write("v.json", R"({"datasets": {"_a": {"headers": [], "data": []}}})");
    CliResult nothing = run({"merge", views.string()});
    EXPECT_EQ(nothing.exit_code, 1);
    EXPECT_TRUE(contains(nothing.err, "データセットが選択されていません。")) << nothing.err;

    CliResult missing = run({"merge", a.string(), (dir / "missing.csv").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(contains(missing.err, "CSVの読み込みに失敗: ")) << missing.err;

    EXPECT_EQ(run({"merge"}).exit_code, 2);
    EXPECT_EQ(run({"merge", a.string(), "-o"}).exit_code, 2);
}

TEST_F(CliSheet, TidyRewritesWithoutAsking) {
    dir.write("kamoku.txt", "[食費=山田商店:青空書店]\n[食費=山田商店:みどり薬局]\n");
    CliResult result = run({"tidy"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(contains(result.err, "kamoku.txt を整理・上書きしました")) << result.err;
    EXPECT_TRUE(contains(result.err, "科目データを読み込みました")) << result.err;
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"),
              "[食費=山田商店:青空書店]\n[食費=山田商店:みどり薬局]\n");
    EXPECT_TRUE(
        contains(slurp(dir / "kamoku.txt"), "[食費=\n山田商店:\n青空書店:\nみどり薬局\n]\n"));
}

TEST_F(CliSheet, TidyFailures) {
    CliResult missing = run({"tidy"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_TRUE(contains(missing.err, "kamoku.txt が見つかりません。")) << missing.err;

    dir.write("kamoku.txt", "[食費=\xff]\n");
    CliResult bad = run({"tidy"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_TRUE(contains(bad.err, "kamoku.txt の整理に失敗: ")) << bad.err;
    EXPECT_EQ(slurp(dir / "kamoku.txt"), "[食費=\xff]\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));

    EXPECT_EQ(run({"tidy", "extra"}).exit_code, 2);
}

}  // namespace
