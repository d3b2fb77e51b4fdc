// moricca-cli suggest and learn.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "rules/rule_file.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::testing::run_cli;
using moricca::testing::slurp;
using moricca::testing::TempDir;

namespace {

TEST(SuggestCommand, PrintsThePanelsLinesWithTheirProposals) {
    TempDir dir;
    dir.write("kamoku.txt", "[支払手数料=ATM手数料]\n[食費=セブン－イレブン 新宿店]\n");
    auto csv = dir.write("statement.csv",
                         "日付,摘要,支払金額\n"
                         "4/1,ＡＴＭ手数料,110\n"
                         "4/2,ｾﾌﾞﾝｲﾚﾌﾞﾝ 新宿西口店,\"1,200\"\n"
                         "4/3,ＡＴＭ手数料,110.5\n"
                         "4/4,タリーズ,500\n"
                         "4/5,ATM手数料,110\n");
    auto run = run_cli({"suggest", csv.string(), "--dir", dir.path().string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\n"
              "  \"ＡＴＭ手数料\": {\n"
              "    \"rows\": 2,\n"
              "    \"payment_total\": 220.5,\n"
              "    \"candidate\": \"支払手数料\",\n"
              "    \"reason\": \"表記ゆれ: ATM手数料\",\n"
              "    \"score\": 1.0\n"
              "  },\n"
              "  \"ｾﾌﾞﾝｲﾚﾌﾞﾝ 新宿西口店\": {\n"
              "    \"rows\": 1,\n"
              "    \"payment_total\": 1200,\n"
              "    \"candidate\": \"食費\",\n"
              "    \"reason\": \"類似: セブン－イレブン 新宿店 → 食費\",\n"
              "    \"score\": 0.632\n"
              "  },\n"
              "  \"タリーズ\": {\n"
              "    \"rows\": 1,\n"
              "    \"payment_total\": 500,\n"
              "    \"candidate\": null,\n"
              "    \"reason\": null,\n"
              "    \"score\": null\n"
              "  }\n"
              "}\n");
    // Nothing is written.
    EXPECT_EQ(slurp(dir / "kamoku.txt"),
              "[支払手数料=ATM手数料]\n[食費=セブン－イレブン 新宿店]\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
}

TEST(SuggestCommand, UnknownDatasetFails) {
    TempDir dir;
    auto csv = dir.write("statement.csv", "摘要\nA\n");
    auto run =
        run_cli({"suggest", csv.string(), "--dataset", "無い", "--dir", dir.path().string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.empty());
}

TEST(LearnCommand, AppendsUnderTheManualCommentLine) {
    TempDir dir;
    dir.write("kamoku.txt", "[支払手数料=ATM手数料]\n");
    auto run =
        run_cli({"learn", "--account", "食費", "セブン", "ﾛｰｿﾝ", "--dir", dir.path().string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(std::regex_match(slurp(dir / "kamoku.txt"),
                                 std::regex("\\[支払手数料=ATM手数料\\]\n\n"
                                            "# --- 手動追加 \\([-0-9: ]{16}\\) ---\n"
                                            "\\[食費=セブン:ﾛｰｿﾝ\\]\n")));
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), "[支払手数料=ATM手数料]\n");
    EXPECT_NE(run.err.find("✓ 2件の断片を食費に追加しました"), std::string::npos);
}

TEST(LearnCommand, RefusedPairsWriteNothing) {
    TempDir dir;
    const std::string rules = "[支払手数料=ATM手数料]\n";
    dir.write("kamoku.txt", rules);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c :
         {Case{{"--account", "雑費", "コンビニ", "ATM"},
               "ATM: この断片は他の科目の店舗にも一致します: ATM手数料 (支払手数料)"},
          Case{{"--account", "雑費", "ア"}, "ア: 断片が2文字未満です"},
          Case{{"--account", "雑=費", "コンビニ"}, "科目に「=」が含まれています"},
          Case{{"--account", "雑費", "--force", "店]"}, "店]: 店名の末尾に「]」があります"},
          // The reader would cut it into two patterns, スター and バックス.
          Case{{"--account", "会議費", "--force", "スター:バックス"},
               "スター:バックス: 店名に「:」が含まれています"},
          Case{{"--account", "雑費", "ＡＴＭ"},
               "ＡＴＭ: この断片は他の科目の店舗にも一致します: ATM手数料 (支払手数料)"}}) {
        std::vector<std::string> args = {"learn"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--dir", dir.path().string()});
        auto run = run_cli(args);
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(slurp(dir / "kamoku.txt"), rules);
        EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
    }

    auto forced =
        run_cli({"learn", "--account", "雑費", "--force", "ATM", "--dir", dir.path().string()});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_TRUE(slurp(dir / "kamoku.txt").ends_with(") ---\n[雑費=ATM]\n"));
}

// Each fragment is reported once: added, or already covered by a pattern of the
// account (and then neither counted as added nor written).
TEST(LearnCommand, SaysOneThingPerFragment) {
    const std::string rules = "[食費=セブン]\n";
    struct Case {
        std::vector<std::string> fragments;
        std::string said;
        const char* written;  // the block appended, or nullptr for none
    };
    const Case cases[] = {
        {{"セブンイレブン", "ﾛｰｿﾝ"},
         "✓ 1件の断片を食費に追加しました (既存のルールでカバー済み: セブンイレブン)\n",
         "[食費=ﾛｰｿﾝ]\n"},
        {{"セブンイレブン"},
         "新規追加はありません (既存のルールでカバー済み: セブンイレブン)\n",
         nullptr},
        {{"セブン 北口", "セブン"},
         "新規追加はありません (既存のルールでカバー済み: セブン 北口、セブン)\n",
         nullptr},
        {{"ﾛｰｿﾝ", "ﾌｧﾐﾏ"}, "✓ 2件の断片を食費に追加しました\n", "[食費=ﾛｰｿﾝ:ﾌｧﾐﾏ]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        TempDir dir;
        dir.write("kamoku.txt", rules);
        std::vector<std::string> args = {"learn", "--account", "食費"};
        args.insert(args.end(), c.fragments.begin(), c.fragments.end());
        args.insert(args.end(), {"--dir", dir.path().string()});
        auto run = run_cli(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(run.err.ends_with(c.said)) << run.err;
        const bool added = c.written != nullptr;
        EXPECT_EQ(run.err.find("新規追加はありません") != std::string::npos, !added) << run.err;
        EXPECT_EQ(run.err.find("✓") != std::string::npos, added) << run.err;
        if (added) {
            EXPECT_TRUE(slurp(dir / "kamoku.txt").ends_with(std::string(") ---\n") + c.written));
        } else {
            EXPECT_EQ(slurp(dir / "kamoku.txt"), rules);
        }
    }
}

// Two programs appending at the same time: each holds the rule file's lock from its
// read to its write, so every fragment of both is in the file, each once.
TEST(LearnCommand, TwoProcessesAppendingLoseNothing) {
    TempDir dir;
    dir.write("kamoku.txt", "[通信費=光回線]\r\n");
    constexpr int CALLS = 25;
    auto fragment = [](char who, int i) {
        std::string number = std::to_string(1000 + i);
        return std::string("店") + who + number;
    };
    auto learn_loop = [&](char who, const char* account, std::vector<int>& codes) {
        for (int i = 0; i < CALLS; ++i) {
            // A failure to start counts as a failed call; it must not end the thread.
            int code = -1;
            try {
                code = run_cli({"learn", "--account", account, fragment(who, i), "--dir",
                                dir.path().string()})
                           .exit_code;
            } catch (const std::exception&) {
            }
            codes.push_back(code);
        }
    };
    std::vector<int> codes_a;
    std::vector<int> codes_b;
    std::thread other([&] { learn_loop('B', "雑費", codes_b); });
    learn_loop('A', "食費", codes_a);
    other.join();
    for (const auto* codes : {&codes_a, &codes_b})
        EXPECT_EQ(std::count(codes->begin(), codes->end(), 0), CALLS);

    const std::string written = slurp(dir / "kamoku.txt");
    const auto rules = moricca::rules::parse_rule_file(written);
    for (auto [who, account] : {std::pair{'A', "食費"}, std::pair{'B', "雑費"}}) {
        const auto* patterns = rules.find(account);
        ASSERT_NE(patterns, nullptr) << account;
        EXPECT_EQ(patterns->size(), static_cast<std::size_t>(CALLS)) << account;
        for (int i = 0; i < CALLS; ++i) {
            EXPECT_EQ(std::count(patterns->begin(), patterns->end(), fragment(who, i)), 1)
                << fragment(who, i);
        }
    }
    // One comment line and one block per call, every line in the file's CR LF.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 3 * 2 * CALLS);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 1 + 3 * 2 * CALLS);
}

TEST(LearnCommand, UsageErrors) {
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"learn", "セブン"},
                                                 {"learn", "--account", "食費"},
                                                 {"learn", "--account"}}) {
        std::vector<std::string> with_dir = args;
        with_dir.insert(with_dir.end(), {"--dir", dir.path().string()});
        EXPECT_EQ(run_cli(with_dir).exit_code, 2);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt"));
}

}  // namespace
