// moricca-cli prompt and ai: the window's prompt and AI request from the command line.
#include <gtest/gtest.h>

#include "ai/prompt.hpp"
#include "datasets/project_file.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::slurp;
using testing::TempDir;

// Runs moricca-cli with `args` and the definition files of `dir`.
testing::CliResult run_cli(const TempDir& dir, std::vector<std::string> args) {
    args.push_back("--dir");
    args.push_back(dir.path().string());
    return testing::run_cli(args);
}

const std::string RULES = "# Moricca 科目定義ファイル\n[食費=スーパーあおば]\n";
const std::string STATEMENT =
    "利用日,ご利用店名,ご利用金額\n"
    "2025/04/01,スーパーあおば 北口店,1200\n"
    "2025/04/02,レストラン 風月庵,3400\n"
    "2025/04/03,居酒屋 たぬき亭,4100\n";

// The prompt the window builds for `input` imported into a fresh application object.
std::string window_prompt(const TempDir& dir, const std::filesystem::path& input) {
    AppHarness h(dir.path());
    h.commands.start_up();
    h.commands.load_csv_file(input);
    return ai::build_prompt(h.app.state().kamoku_data, h.app.state().KAMOKU_SYMBOLS,
                            h.app.extract_unclassified_shops());
}

TEST(PromptCommand, PrintsExactlyTheWindowsPrompt) {
    TempDir dir;
    dir.write("kamoku.txt", RULES);
    auto input = dir.write("card.csv", STATEMENT);
    testing::CliResult run = run_cli(dir, {"prompt", input.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, window_prompt(dir, input));
    EXPECT_NE(run.out.find("- レストラン 風月庵\n- 居酒屋 たぬき亭\n"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("}\n    "));
}

TEST(PromptCommand, ProjectFileAndDatasetChoice) {
    TempDir dir;
    dir.write("kamoku.txt", RULES);
    datasets::Store store;
    datasets::Dataset first;
    first.headers = {"ご利用店名"};
    first.data = statements::Table{{"店A"}};
    datasets::Dataset second;
    second.headers = {"ご利用店名"};
    second.data = statements::Table{{"店B"}, {"スーパーあおば"}};
    store.put("first", std::move(first));
    store.put("second", std::move(second));
    auto project = dir / "books.moricca";
    datasets::write_project_file(project, store);

    testing::CliResult shown = run_cli(dir, {"prompt", project.string()});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_NE(shown.out.find("    # 分類する店名\n    - 店A\n\n"), std::string::npos) << shown.out;

    testing::CliResult chosen = run_cli(dir, {"prompt", project.string(), "--dataset", "second"});
    EXPECT_EQ(chosen.exit_code, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("    # 分類する店名\n    - 店B\n\n"), std::string::npos)
        << chosen.out;

    testing::CliResult missing = run_cli(dir, {"prompt", project.string(), "--dataset", "third"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("データセットが見つかりません: third"), std::string::npos);
}

TEST(PromptCommand, NothingUnclassifiedPrintsNothing) {
    TempDir dir;
    dir.write("kamoku.txt", "[食費=スーパー:レストラン:居酒屋]\n");
    auto input = dir.write("card.csv", STATEMENT);
    testing::CliResult run = run_cli(dir, {"prompt", input.string()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("未分類の項目はありません"), std::string::npos);
}

TEST(AiCommand, UsageErrors) {
    TempDir dir;
    auto input = dir.write("card.csv", STATEMENT);
    EXPECT_EQ(run_cli(dir, {"ai", input.string()}).exit_code, 2);
    EXPECT_EQ(run_cli(dir, {"ai", "--model", "gpt-5-nano"}).exit_code, 2);
    EXPECT_EQ(run_cli(dir, {"ai", input.string(), "--model", "gpt-5-nano", "--bogus"}).exit_code,
              2);
}

TEST(AiCommand, MissingKeyPrintsTheFailureReport) {
    TempDir dir;
    dir.write("kamoku.txt", RULES);
    auto input = dir.write("card.csv", STATEMENT);
    testing::CliResult run =
        run_cli(dir, {"ai", input.string(), "--model", "gemini-2.5-flash", "--approve-all"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(
                  "AI分類に失敗しました: Gemini APIキーが設定されていません\n\n生の応答:\n...\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("AI分類エラー: Gemini APIキーが設定されていません\n"),
              std::string::npos);
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
}

// Only the selector's models (and "local") are taken; any other name is a usage
// error that lists them, before anything is read or sent.
TEST(AiCommand, UnknownModelIsAUsageErrorThatListsTheOfferedOnes) {
    TempDir dir;
    const std::string key = "sk-cli-secret-0001";
    dir.write("key.txt", "OPENAI_API_KEY=" + key + "\n");
    auto input = dir.write("card.csv", STATEMENT);
    for (const std::string model : {"claude", "nosuchmodel", "Gemini-2.5-flash", "gpt-5-nano ",
                                    "ローカル: qwen2.5:7b", "gemini"}) {
        SCOPED_TRACE(model);
        testing::CliResult run = run_cli(dir, {"ai", input.string(), "--model", model});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("ai: --model must be one of: gemini-2.5-flash, gemini-2.5-pro, "
                               "gpt-5-nano, local"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("JSON"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(key), std::string::npos);
    }
}

TEST(AiCommand, NothingUnclassifiedIsNotAFailure) {
    TempDir dir;
    dir.write("kamoku.txt", "[食費=スーパー:レストラン:居酒屋]\n");
    auto input = dir.write("card.csv", STATEMENT);
    testing::CliResult run = run_cli(dir, {"ai", input.string(), "--model", "gpt-5-nano"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("未分類の項目はありません"), std::string::npos);
}

}  // namespace
}  // namespace moricca::app
