#include <gtest/gtest.h>

#include "datasets/project_file.hpp"
#include "support/encode.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using namespace moricca::testing;

namespace {

const std::string STATEMENT =
    "利用日,ご利用店名,ご利用金額\n"
    "2024/01/05,スーパーあおば 北口店,1234\n";

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

TEST(CliImport, WritesTheStoreAsAProjectAndOneLinePerFile) {
    TempDir dir;
    auto a = dir.write("a.csv", encode(STATEMENT, "SHIFT_JIS"));
    auto b = dir.write("b.csv", "\xEF\xBB\xBF" + STATEMENT);  // the same statement
    auto c = dir.write("c.csv", "x,y\n1,2\n3,4\n");
    auto result =
        run_cli({"import", a.string(), b.string(), c.string(), "--dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(lines_with(result.err, "」を読み込みました"),
              (std::vector<std::string>{"「a」を読み込みました (1行, encoding: shift-jis)",
                                        "「c」を読み込みました (2行, encoding: utf-8-sig)"}));
    EXPECT_EQ(lines_with(result.err, "スキップ"),
              (std::vector<std::string>{"重複のため読み込みをスキップしました: b.csv"}));

    auto store = moricca::datasets::read_project_text(result.out);
    EXPECT_EQ(store.names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(store.find("c")->data.row(1), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(store.find("a")->hash->size(), 32u);
}

TEST(CliImport, DuplicatesAddGivesNumberedNamesAndWritesTheProjectFile) {
    TempDir dir;
    auto a = dir.write("a.csv", STATEMENT);
    auto project = dir / "out.moricca";
    auto result = run_cli({"import", a.string(), a.string(), "--duplicates", "add", "-o",
                           project.string(), "--dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_EQ(moricca::datasets::read_project_file(project).names(),
              (std::vector<std::string>{"a", "a_1"}));
}

TEST(CliImport, AFailedFileIsReportedOnceAndTheOthersStillGoIn) {
    TempDir dir;
    auto good = dir.write("good.csv", STATEMENT);
    auto empty = dir.write("empty.csv", "");
    auto missing = dir / "missing.csv";
    auto result = run_cli(
        {"import", empty.string(), missing.string(), good.string(), "--dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(lines_with(result.err, "CSVファイルのエンコーディングを判定できませんでした").size(),
              1u)
        << result.err;
    auto read_failures = lines_with(result.err, "CSVの読み込みに失敗: ");
    ASSERT_EQ(read_failures.size(), 1u) << result.err;
    EXPECT_NE(read_failures[0].find("ファイルまたはフォルダーが見つかりません"), std::string::npos)
        << read_failures[0];
    EXPECT_EQ(lines_with(result.err, "を読み込みました").size(), 1u) << result.err;
    EXPECT_EQ(moricca::datasets::read_project_text(result.out).names(),
              (std::vector<std::string>{"good"}));
}

TEST(CliImport, UsageErrors) {
    TempDir dir;
    auto a = dir.write("a.csv", STATEMENT);
    const std::vector<std::vector<std::string>> calls = {
        {"import"},
        {"import", "--dir", dir.path().string()},
        {"import", a.string(), "--bogus"},
        {"import", a.string(), "--duplicates", "maybe"},
        {"import", a.string(), "--duplicates"},
        {"import", a.string(), "-o"},
    };
    for (const auto& call : calls) {
        auto result = run_cli(call);
        EXPECT_EQ(result.exit_code, 2) << call.back();
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
