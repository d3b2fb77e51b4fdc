// The AI command with a local model and in batches, end to end: scripted dialogs,
// a plain-HTTP loopback service standing in for a local model server, and the
// definition files in a temporary folder; then the same from moricca-cli.
#include <gtest/gtest.h>

#include "ai/prompt.hpp"
#include "support/fake_service.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::FakeReply;
using testing::FakeService;
using testing::openai_reply;
using testing::slurp;
using testing::TempDir;
using Json = nlohmann::json;

const std::string RULES = "# Moricca 科目定義ファイル\n[食費=スーパーあおば]\n";
const std::string LOCAL_KEY = "local-app-key-31ff";
const std::string LOCAL_LABEL = "ローカル: qwen2.5:7b";
const std::string QUESTION =
    "3件の未分類項目が見つかりました。\nAIに分類を依頼しますか？\n\n"
    "（件数が多い場合、APIの呼び出しに時間がかかったり、APIの制限を超える可能性があります）";
// The unclassified shops of the statement, in the order they are asked about.
const std::vector<std::string> SHOPS = {"レストラン 風月庵", "居酒屋 たぬき亭",
                                        "ABC ONLINE SERVICE"};

class Recorder : public ViewListener {
public:
    int model_changes = 0;
    void ai_models_changed() override { ++model_changes; }
};

class LocalAiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FakeService>(true); }
    static void TearDownTestSuite() { service_.reset(); }
    void SetUp() override { service().clear_requests(); }
    void TearDown() override {
        if (h) h->app.set_listener(nullptr);
    }

    static FakeService& service() { return *service_; }
    static std::string local_base() { return service().base() + "/v1"; }

    /// Starts the program over `key_file` with a statement of three unclassified shops
    /// shown and the model `model` chosen.
    void start(const std::string& key_file, const std::string& model = LOCAL_LABEL) {
        dir.write("kamoku.txt", RULES);
        dir.write("key.txt", key_file);
        h = std::make_unique<AppHarness>(dir.path());
        h->app.set_listener(&recorder);
        h->commands.start_up();
        key_status = h->app.status().text;
        h->app.ai_service.idle_timeout_seconds = 5;
        testing::put_dataset(h->app, "card", {"利用日", "ご利用店名", "ご利用金額"},
                             {{"2025/04/01", "スーパーあおば 北口店", "1200"},
                              {"2025/04/02", "レストラン 風月庵", "3400"},
                              {"2025/04/03", "居酒屋 たぬき亭", "4100"},
                              {"2025/04/04", "レストラン 風月庵", "2800"},
                              {"2025/04/05", "ABC ONLINE SERVICE", "990"}});
        h->app.render_table();
        ASSERT_EQ(h->app.extract_unclassified_shops(), SHOPS);
        h->app.set_ai_model(model);
    }
    static std::string local_lines(const std::string& extra = "") {
        return "LOCAL_API_BASE=" + local_base() + "\nLOCAL_MODEL=qwen2.5:7b\n" + extra;
    }

    void run_answering_yes() {
        h->dialogs.yes_no_answers.push_back(true);
        h->commands.classify_unclassified_with_ai();
    }
    std::string prompt_for(const std::vector<std::string>& shops) const {
        return ai::build_prompt(h->app.state().kamoku_data, h->app.state().KAMOKU_SYMBOLS, shops);
    }
    // The prompts the service received, in order.
    static std::vector<std::string> prompts_sent() {
        std::vector<std::string> prompts;
        for (const auto& request : service().requests())
            prompts.push_back(
                Json::parse(request["body"].get<std::string>())["messages"][0]["content"]);
        return prompts;
    }
    std::vector<std::string> review_shops() const {
        std::vector<std::string> shops;
        for (const auto& row : h->dialogs.review_rows) shops.push_back(row.shop);
        return shops;
    }
    testing::ScriptedDialogs::Message last_box() const {
        if (h->dialogs.messages.empty()) {
            ADD_FAILURE() << "no box was shown";
            return {};
        }
        return h->dialogs.messages.back();
    }

    TempDir dir;
    std::unique_ptr<AppHarness> h;
    Recorder recorder;
    /// The status line after start-up.
    std::string key_status;
    static std::unique_ptr<FakeService> service_;
};
std::unique_ptr<FakeService> LocalAiTest::service_;

// --- local model ---------------------------------------------------------------------------

TEST_F(LocalAiTest, SelectorListsTheLocalModelAfterTheBuiltInOnes) {
    struct Case {
        std::string key_file;
        bool offered;
        const char* status;
    };
    const std::vector<Case> cases = {
        {local_lines(), true, "key.txtに有効なAPIキーが見つかりませんでした"},
        {"OPENAI_API_KEY=sk-1\n" + local_lines(), true, "APIキーを読み込みました"},
        {"LOCAL_MODEL=qwen2.5:7b\n", false, "key.txtに有効なAPIキーが見つかりませんでした"},
        {"LOCAL_API_BASE=" + local_base() + "\nGEMINI_API_KEY=g\n", false,
         "APIキーを読み込みました"},
    };
    for (const Case& c : cases) {
        start(c.key_file);
        std::vector<std::string> expected = AI_MODELS;
        if (c.offered) expected.push_back(LOCAL_LABEL);
        EXPECT_EQ(h->app.ai_model_names(), expected) << c.key_file;
        // The key-file messages are those of a file without the local lines.
        EXPECT_EQ(key_status, c.status) << c.key_file;
        EXPECT_EQ(recorder.model_changes, 1);
        recorder.model_changes = 0;
    }
}

TEST_F(LocalAiTest, RequestGoesToTheLocalEndpointWithoutAKey) {
    start(local_lines());
    service().reply(FakeReply(openai_reply("```json\n{\"居酒屋 たぬき亭\": \"接待交際費\"}\n```")));
    run_answering_yes();

    ASSERT_EQ(h->dialogs.questions.size(), 1u);
    EXPECT_EQ(h->dialogs.questions[0].text, QUESTION);
    EXPECT_EQ(
        h->dialogs.questions[0].details,
        "送信先: ローカルAIサーバー (" + local_base() +
            ")\n送信される店名 (3件):\nレストラン 風月庵\n居酒屋 たぬき亭\nABC ONLINE SERVICE");
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/chat/completions");
    EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
    Json expected = {
        {"model", "qwen2.5:7b"},
        {"messages", Json::array({{{"role", "user"}, {"content", prompt_for(SHOPS)}}})}};
    EXPECT_EQ(Json::parse(requests[0]["body"].get<std::string>()), expected);

    ASSERT_EQ(h->dialogs.reviews_shown, 1);
    ASSERT_EQ(h->dialogs.review_rows.size(), 1u);
    EXPECT_EQ(h->dialogs.review_rows[0].account, "接待交際費");
    EXPECT_EQ(h->app.status().text, "AIで分類中...");

    ai::ApprovedMap approved;
    approved.set("居酒屋 たぬき亭", "接待交際費");
    EXPECT_TRUE(h->dialogs.approve(approved));
    EXPECT_EQ(h->app.classify_shop("居酒屋 たぬき亭"), "接待交際費");
}

TEST_F(LocalAiTest, LocalKeyIsSentAndNeverShown) {
    start(local_lines("LOCAL_API_KEY=" + LOCAL_KEY + "\n"));
    service().reply(FakeReply(openai_reply("key " + LOCAL_KEY + " and no object")));
    run_answering_yes();
    EXPECT_EQ(service().requests().at(0)["headers"]["authorization"], "Bearer " + LOCAL_KEY);
    EXPECT_EQ(last_box().text,
              "AI分類に失敗しました: AIの応答からJSON形式を検出できませんでした\n\n"
              "生の応答:\nkey *** and no object...");
}

TEST_F(LocalAiTest, AddressesThatCannotBeUsedAreReported) {
    struct Case {
        std::string base;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:1/v1",
         "ローカルAIサーバーが起動していません: http://127.0.0.1:1/v1 に接続できませんでした"},
        {"http://192.0.2.1:11434/v1",
         "httpで接続できるのはこのコンピューター上のサーバー(127.0.0.1、::1、localhost)だけです。"
         "ほかのホストにはhttpsを指定してください: http://192.0.2.1:11434/v1"},
    };
    for (const Case& c : cases) {
        start("LOCAL_API_BASE=" + c.base + "\nLOCAL_MODEL=qwen2.5:7b\n");
        run_answering_yes();
        EXPECT_EQ(h->app.status().text, "AI分類エラー: " + c.error);
        EXPECT_EQ(last_box().text, "AI分類に失敗しました: " + c.error + "\n\n生の応答:\n...");
        EXPECT_EQ(h->dialogs.reviews_shown, 0);
    }
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(LocalAiTest, LocalLabelRoutesOnlyWhileTheKeyFileNamesTheModel) {
    // Without the key-file lines the label is just an unknown model name.
    start("OPENAI_API_KEY=sk-1\n");
    run_answering_yes();
    EXPECT_EQ(h->app.status().text, "AI分類エラー: AIの応答からJSON形式を検出できませんでした");
    EXPECT_TRUE(service().requests().empty());
}

// --- batches ---------------------------------------------------------------------------------

TEST_F(LocalAiTest, ThreeBatchesWithOneFailingKeepTheOthers) {
    start(local_lines("AI_BATCH_SIZE=1\n"));
    service().replies({FakeReply(openai_reply("{\"レストラン 風月庵\": \"接待交際費\"}")),
                       FakeReply("{}", 500),
                       FakeReply(openai_reply("{\"ABC ONLINE SERVICE\": \"システム利用料\"}"))});
    run_answering_yes();

    EXPECT_EQ(h->dialogs.questions.at(0).text, QUESTION + "\n\n3件を3回に分けて送信します");
    EXPECT_EQ(h->dialogs.busy_texts,
              (std::vector<std::string>{"AIで分類中... (1/3)", "AIで分類中... (2/3)",
                                        "AIで分類中... (3/3)"}));
    // Each batch is asked exactly as the one request would ask for its shop.
    EXPECT_EQ(prompts_sent(),
              (std::vector<std::string>{prompt_for({SHOPS[0]}), prompt_for({SHOPS[1]}),
                                        prompt_for({SHOPS[2]})}));

    const std::string error = "2/3回目: HTTP 500: サービスの内部でエラーが起きました (" +
                              local_base() + "/chat/completions)";
    EXPECT_EQ(h->app.status().text, "AI分類エラー: " + error);
    EXPECT_EQ(h->app.status().kind, StatusKind::error);
    EXPECT_EQ(last_box().title, "エラー");
    EXPECT_EQ(last_box().text,
              "AI分類に失敗しました: " + error +
                  "\n\n生の応答:\n...\n\n成功した2/3回分の結果を確認画面に表示します");
    ASSERT_EQ(h->dialogs.reviews_shown, 1);
    EXPECT_EQ(review_shops(),
              (std::vector<std::string>{"レストラン 風月庵", "ABC ONLINE SERVICE"}));
}

TEST_F(LocalAiTest, CancelBetweenBatchesStopsBeforeTheNext) {
    start(local_lines("AI_BATCH_SIZE=1\n"));
    service().reply(FakeReply(openai_reply("{\"レストラン 風月庵\": \"接待交際費\"}")));
    h->dialogs.cancel_busy_at = "AIで分類中... (2/3)";
    run_answering_yes();

    EXPECT_EQ(prompts_sent(), (std::vector<std::string>{prompt_for({SHOPS[0]})}));
    EXPECT_EQ(last_box().text,
              "AI分類に失敗しました: 2/3回目: キャンセルされました\n\n生の応答:\n...\n\n"
              "残り1回分は送信していません\n\n成功した1/3回分の結果を確認画面に表示します");
    ASSERT_EQ(h->dialogs.reviews_shown, 1);
    EXPECT_EQ(review_shops(), (std::vector<std::string>{"レストラン 風月庵"}));
}

TEST_F(LocalAiTest, NoBatchSucceedingGivesOnlyTheFailureReport) {
    start(local_lines("AI_BATCH_SIZE=2\n"));
    service().reply(FakeReply("{}", 503));
    run_answering_yes();
    EXPECT_EQ(h->dialogs.questions.at(0).text, QUESTION + "\n\n3件を2回に分けて送信します");
    EXPECT_EQ(prompts_sent(),
              (std::vector<std::string>{prompt_for({SHOPS[0], SHOPS[1]}), prompt_for({SHOPS[2]})}));
    EXPECT_TRUE(h->app.status().text.starts_with("AI分類エラー: 1/2回目: HTTP 503: "));
    EXPECT_TRUE(h->app.status().text.ends_with(" (ほか1回分も失敗)")) << h->app.status().text;
    ASSERT_EQ(h->dialogs.messages.size(), 1u);
    EXPECT_EQ(h->dialogs.reviews_shown, 0);
}

TEST_F(LocalAiTest, AtTheBatchSizeOneRequestAsBefore) {
    for (std::string size_line : {"AI_BATCH_SIZE=3\n", "", "AI_BATCH_SIZE= 300 \n"}) {
        service().clear_requests();
        start(local_lines(size_line));
        service().reply(FakeReply(openai_reply("{}")));
        run_answering_yes();
        EXPECT_EQ(h->dialogs.questions.at(0).text, QUESTION) << size_line;
        EXPECT_EQ(h->dialogs.busy_texts, (std::vector<std::string>{"AIで分類中..."}));
        EXPECT_EQ(prompts_sent(), (std::vector<std::string>{prompt_for(SHOPS)}));
        EXPECT_TRUE(h->dialogs.messages.empty());
        EXPECT_EQ(h->dialogs.reviews_shown, 1);
    }
}

TEST_F(LocalAiTest, BatchSizeThatIsNotAWholeNumberIsAWarning) {
    for (const char* size : {"abc", "0", "-1", "1.5"}) {
        start(local_lines("AI_BATCH_SIZE=" + std::string(size) + "\n"));
        h->commands.classify_unclassified_with_ai();
        ASSERT_EQ(h->dialogs.messages.size(), 1u) << size;
        EXPECT_EQ(last_box().title, "警告");
        EXPECT_EQ(last_box().text,
                  "key.txtのAI_BATCH_SIZEが正しくありません (1以上の整数を指定してください)");
        EXPECT_TRUE(h->dialogs.questions.empty());
    }
    EXPECT_TRUE(service().requests().empty());
}

// --- moricca-cli ----------------------------------------------------------------------------

class LocalAiCliTest : public LocalAiTest {
protected:
    testing::CliResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"ai", statement.string()});
        args.push_back("--dir");
        args.push_back(dir.path().string());
        return testing::run_cli(args);
    }
    void write_files(const std::string& key_file) {
        dir.write("kamoku.txt", RULES);
        dir.write("key.txt", key_file);
        statement = dir.write("card.csv",
                              "利用日,ご利用店名,ご利用金額\n"
                              "2025/04/01,スーパーあおば 北口店,1200\n"
                              "2025/04/02,レストラン 風月庵,3400\n"
                              "2025/04/03,居酒屋 たぬき亭,4100\n"
                              "2025/04/05,ABC ONLINE SERVICE,990\n");
    }
    std::filesystem::path statement;
};

TEST_F(LocalAiCliTest, LocalModelFromTheKeyFile) {
    write_files(local_lines());
    service().reply(FakeReply(openai_reply("{\"居酒屋 たぬき亭\": \"接待交際費\"}")));
    testing::CliResult result = run({"--model", "local", "--approve-all"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Json::parse(result.out), Json::parse(R"({"居酒屋 たぬき亭": "接待交際費"})"));
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/chat/completions");
    EXPECT_EQ(Json::parse(requests[0]["body"].get<std::string>())["model"], "qwen2.5:7b");
    EXPECT_NE(slurp(dir / "kamoku.txt").find("[接待交際費=居酒屋 たぬき亭]"), std::string::npos);
}

TEST_F(LocalAiCliTest, BaseUrlAndBatchSizeFromTheCommandLine) {
    write_files("");
    service().replies({FakeReply(openai_reply("{\"レストラン 風月庵\": \"接待交際費\"}")),
                       FakeReply("{}", 500),
                       FakeReply(openai_reply("{\"ABC ONLINE SERVICE\": \"雑費\"}"))});
    testing::CliResult result =
        run({"--model", "llama3", "--base-url", local_base(), "--batch-size", "1"});
    // One batch failed: the others' proposals are printed and the run fails.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(Json::parse(result.out),
              Json::parse(R"({"レストラン 風月庵": "接待交際費", "ABC ONLINE SERVICE": "雑費"})"));
    EXPECT_NE(result.err.find("AIで分類中... (1/3)\nAIで分類中... (2/3)\nAIで分類中... (3/3)\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("AI分類に失敗しました: 2/3回目: HTTP 500: "), std::string::npos);
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request["path"], "/v1/chat/completions");
        EXPECT_EQ(Json::parse(request["body"].get<std::string>())["model"], "llama3");
    }
}

// Part of the key (ten of its characters) in an answer's pair or in an error text is
// shown hidden, and with --approve-all such a pair is never appended.
TEST_F(LocalAiCliTest, PiecesOfTheKeyAreHiddenAndTheirPairsNeverAppended) {
    const std::string key = "LK6iLcFZLfQ2xY9w";
    write_files(local_lines("LOCAL_API_KEY=" + key + "\n"));
    service().reply(FakeReply(
        openai_reply("{\"shop LK6iLcFZLf\": \"雑費\", \"居酒屋 たぬき亭\": \"接待交際費\"}")));
    testing::CliResult result = run({"--model", "local", "--approve-all"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(Json::parse(result.out),
              Json::parse(R"({"shop ***": "雑費", "居酒屋 たぬき亭": "接待交際費"})"));
    const std::string rules = slurp(dir / "kamoku.txt");
    EXPECT_NE(rules.find("[接待交際費=居酒屋 たぬき亭]"), std::string::npos);
    EXPECT_EQ(rules.find("雑費"), std::string::npos) << rules;
    for (const std::string& text : {result.out, result.err, rules})
        EXPECT_EQ(text.find("LK6iLcFZ"), std::string::npos) << text;

    service().reply(FakeReply(R"({"error": {"message": "bad key cFZLfQ2xY9"}})"));
    testing::CliResult failed = run({"--model", "local"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.err.find("AIからの応答が不正です: bad key ***"), std::string::npos)
        << failed.err;
    EXPECT_EQ(failed.err.find("cFZLfQ2x"), std::string::npos) << failed.err;
}

// A user name and password written in the base address reach the server only: no
// message shows them, whether the address is refused, unreachable or from key.txt.
TEST_F(LocalAiCliTest, CredentialsInTheBaseAddressAreNeverShown) {
    write_files("LOCAL_API_BASE=http://alice:s3cretpw@127.0.0.1:1/v1\nLOCAL_MODEL=m\n");
    const std::vector<std::vector<std::string>> runs = {
        {"--model", "m", "--base-url", "http://user:pa55word@127.0.0.1:1/v1"},
        {"--model", "m", "--base-url", "http://user:pa55word@192.0.2.1/v1"},
        {"--model", "m", "--base-url", "ftp://user:pa55word@127.0.0.1/"},
        {"--model", "local"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.back());
        testing::CliResult result = run(args);
        EXPECT_NE(result.exit_code, 0);
        EXPECT_EQ(result.out, "");
        for (const char* secret : {"pa55word", "s3cretpw", "alice", "user:"})
            EXPECT_EQ(result.err.find(secret), std::string::npos) << result.err;
    }
    testing::CliResult unreachable = run(runs[0]);
    EXPECT_NE(unreachable.err.find("http://127.0.0.1:1/v1"), std::string::npos) << unreachable.err;
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(LocalAiCliTest, OptionsThatCannotBeUsed) {
    write_files("OPENAI_API_KEY=sk-1\n");
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--model", "m", "--base-url", "http://192.0.2.1/v1"},
         2,
         "ai: --base-url: httpで接続できるのはこのコンピューター上のサーバー"},
        {{"--model", "m", "--base-url", "ftp://127.0.0.1/"}, 2, "ai: --base-url: "},
        {{"--model", "m", "--batch-size", "0"}, 2, "ai: --batch-size needs a whole number from 1"},
        {{"--model", "m", "--batch-size", "x"}, 2, "ai: --batch-size needs a whole number from 1"},
        {{"--model", "local"}, 1, "key.txtにLOCAL_API_BASEとLOCAL_MODELが設定されていません"},
        {{"--model", "local", "--base-url", "http://127.0.0.1:1/v1"},
         1,
         "key.txtにLOCAL_MODELが設定されていません"},
    };
    for (const Case& c : cases) {
        testing::CliResult result = run(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.args[1] << " " << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(service().requests().empty());
}

}  // namespace
}  // namespace moricca::app
