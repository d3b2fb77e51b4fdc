// moricca-cli rules: the rule set as one JSON object on standard output.
#include <gtest/gtest.h>

#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::testing::run_cli;
using moricca::testing::TempDir;

namespace {

// The expected JSON is compared as exact text, so key order, indentation and the final newline are
// all pinned, which parsing it first would lose.
TEST(RulesCommand, PrintsAccountsInRuleSetOrderWithTheirPatterns) {
    TempDir dir;
    // 食費 is opened twice. The later entry adds its pattern to the first one instead of making a
    // new key, so the four entries give 3 accounts and 4 shops. 空 has no pattern and still
    // appears, as an empty array. The last pattern holds quotes and a backslash to exercise JSON
    // escaping.
    dir.write("kamoku.txt",
              "# Moricca 科目定義ファイル\n[食費=山田商店:青空書店]\n[通信費]\n光回線\n]\n"
              "[空=]\n[食費=\"引用\"\\]\n");
    auto run = run_cli({"rules", "--dir", dir.path().string()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out,
              "{\n"
              "  \"食費\": [\n"
              "    \"山田商店\",\n"
              "    \"青空書店\",\n"
              "    \"\\\"引用\\\"\\\\\"\n"
              "  ],\n"
              "  \"通信費\": [\n"
              "    \"光回線\"\n"
              "  ],\n"
              "  \"空\": []\n"
              "}\n");
    // The reader's console lines go to standard error.
    EXPECT_NE(run.err.find("科目データを読み込みました: 3科目, 4店舗\n"), std::string::npos);
}

TEST(RulesCommand, MissingOrBrokenRuleFileGivesAnEmptyObject) {
    TempDir dir;
    auto missing = run_cli({"rules", "--dir", dir.path().string()});
    EXPECT_EQ(missing.exit_code, 0);
    EXPECT_EQ(missing.out, "{}\n");
    EXPECT_NE(missing.err.find("が見つかりません"), std::string::npos);

    // Byte 0xFF cannot occur in UTF-8. The file now exists but fails to read, so the message
    // differs from the one for a missing file while the output and exit code stay the same.
    dir.write("kamoku.txt", "[食費=\xFF]");
    auto broken = run_cli({"rules", "--dir", dir.path().string()});
    EXPECT_EQ(broken.exit_code, 0);
    EXPECT_EQ(broken.out, "{}\n");
    EXPECT_NE(broken.err.find("kamoku.txtの読み込みエラー: "), std::string::npos);
}

TEST(RulesCommand, DirThatIsNotAFolderIsAUsageError) {
    TempDir dir;
    // One path does not exist and the other is a regular file, which write creates and returns.
    for (const auto& not_a_folder : {dir / "missing", dir.write("file", "x")}) {
        auto run = run_cli({"rules", "--dir", not_a_folder.string()});
        EXPECT_EQ(run.exit_code, 2) << not_a_folder;
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("--dir"), std::string::npos) << run.err;
    }
}

TEST(RulesCommand, ExtraArgumentIsAUsageError) {
    TempDir dir;
    // The folder is valid, so only the extra word can cause the failure.
    auto run = run_cli({"rules", "extra", "--dir", dir.path().string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.out.empty());
}

}  // namespace
