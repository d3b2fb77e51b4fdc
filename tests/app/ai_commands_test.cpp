// The AI classification command end to end: scripted dialogs, a loopback HTTPS
// service, and the rule file in a temporary folder.
#include <gtest/gtest.h>

#include "ai/prompt.hpp"
#include "support/fake_service.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/file_lock.hpp"
#include "text/unicode.hpp"

namespace moricca::app {
namespace {

using testing::AppHarness;
using testing::FakeReply;
using testing::FakeService;
using testing::gemini_reply;
using testing::openai_reply;
using testing::slurp;
using testing::TempDir;
using Json = nlohmann::json;

const std::string GEMINI_KEY = "AIzaAppTestKey-77aa";
const std::string OPENAI_KEY = "sk-app-test-key-55bb";
const std::string RULES =
    "# Moricca 科目定義ファイル\n[食費=スーパーあおば]\n[通信費=ひかり通信]\n";
const std::string QUESTION_TAIL =
    "件の未分類項目が見つかりました。\nAIに分類を依頼しますか？\n\n"
    "（件数が多い場合、APIの呼び出しに時間がかかったり、APIの制限を超える可能性があります）";

// Records what the window would be told, with the status text at that moment.
class Recorder : public ViewListener {
public:
    explicit Recorder(const Moricca& app) : app_(app) {}
    std::vector<std::string> events;
    void status_changed() override { events.push_back("status:" + app_.status().text); }
    void repaint_now() override { events.push_back("repaint:" + app_.status().text); }

private:
    const Moricca& app_;
};

class AiCommandTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FakeService>(); }
    static void TearDownTestSuite() { service_.reset(); }

    void SetUp() override {
        service().clear_requests();
        dir.write("kamoku.txt", RULES);
        dir.write("key.txt",
                  "GEMINI_API_KEY=" + GEMINI_KEY + "\nOPENAI_API_KEY=" + OPENAI_KEY + "\n");
        h = std::make_unique<AppHarness>(dir.path());
        Moricca& a = app();
        commands().start_up();
        a.ai_service.gemini_api_base = service().base();
        a.ai_service.openai_api_base = service().base();
        a.ai_service.ca_file = service().ca_file().string();
        a.ai_service.idle_timeout_seconds = 5;
        datasets::Dataset statement;
        statement.headers = {"利用日", "ご利用店名", "ご利用金額"};
        statement.data = statements::Table{{"2025/04/01", "スーパーあおば 北口店", "1200"},
                                           {"2025/04/02", "レストラン 風月庵", "3400"},
                                           {"2025/04/03", "ひかり通信 月額料金", "5000"},
                                           {"2025/04/04", "居酒屋 たぬき亭", "4100"},
                                           {"2025/04/05", "レストラン 風月庵", "2800"},
                                           {"2025/04/06", "ABC ONLINE SERVICE", "990"}};
        a.store_dataset("card", std::move(statement));
        ASSERT_TRUE(a.show_dataset("card"));
        a.set_ai_model("gemini-2.5-flash");
        recorder = std::make_unique<Recorder>(a);
        a.set_listener(recorder.get());
    }
    void TearDown() override { app().set_listener(nullptr); }

    FakeService& service() { return *service_; }
    Moricca& app() { return h->app; }
    Commands& commands() { return h->commands; }
    testing::ScriptedDialogs& dialogs() { return h->dialogs; }

    void run_answering_yes() {
        dialogs().yes_no_answers.push_back(true);
        commands().classify_unclassified_with_ai();
    }

    // Everything the user or the console saw.
    std::string everything_shown() {
        std::string all = app().status().text + "\n" + h->out.str() + "\n" + h->err.str();
        for (const auto& m : dialogs().messages) all += "\n" + m.text;
        for (const auto& q : dialogs().questions) all += "\n" + q.text;
        return all;
    }

    void expect_failure_report(const std::string& error, const std::string& raw_excerpt) {
        EXPECT_EQ(app().status().text, "AI分類エラー: " + error);
        EXPECT_EQ(app().status().kind, moricca::app::StatusKind::error);
        ASSERT_FALSE(dialogs().messages.empty());
        const auto& box = dialogs().messages.back();
        EXPECT_EQ(box.kind, MessageKind::error);
        EXPECT_EQ(box.title, "エラー");
        EXPECT_EQ(box.text,
                  "AI分類に失敗しました: " + error + "\n\n生の応答:\n" + raw_excerpt + "...");
        EXPECT_EQ(dialogs().reviews_shown, 0);
    }

    TempDir dir;
    std::unique_ptr<AppHarness> h;
    std::unique_ptr<Recorder> recorder;
    static std::unique_ptr<FakeService> service_;
};
std::unique_ptr<FakeService> AiCommandTest::service_;

TEST_F(AiCommandTest, ChecksComeFirstAndLeaveTheStatusLine) {
    const StatusLine before = app().status();
    moricca::testing::AppAccess::state(app()).current_dataset.reset();
    app().set_ai_model("");
    commands().classify_unclassified_with_ai();
    moricca::testing::AppAccess::state(app()).current_dataset = "card";
    commands().classify_unclassified_with_ai();
    app().set_ai_model("gemini-2.5-flash");
    moricca::testing::AppAccess::state(app()).current_dataset = "gone";
    commands().classify_unclassified_with_ai();

    ASSERT_EQ(dialogs().messages.size(), 3u);
    EXPECT_EQ(dialogs().messages[0].title, "警告");
    EXPECT_EQ(dialogs().messages[0].text, "データセットを選択してください");
    EXPECT_EQ(dialogs().messages[1].title, "警告");
    EXPECT_EQ(dialogs().messages[1].text, "AIモデルを選択してください");
    EXPECT_EQ(dialogs().messages[2].title, "情報");
    EXPECT_EQ(dialogs().messages[2].text, "未分類の項目はありません");
    EXPECT_EQ(app().status().text, before.text);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommandTest, AnsweringNoChangesNothing) {
    const StatusLine before = app().status();
    dialogs().yes_no_answers.push_back(false);
    commands().classify_unclassified_with_ai();
    ASSERT_EQ(dialogs().questions.size(), 1u);
    EXPECT_EQ(dialogs().questions[0].title, "確認");
    // Two rows of 風月庵 count once.
    EXPECT_EQ(dialogs().questions[0].text, "3" + QUESTION_TAIL);
    // Its details say what would leave the machine, and for whom.
    EXPECT_EQ(dialogs().questions[0].details,
              "送信先: Google (Gemini API)\n送信される店名 (3件):\nレストラン 風月庵\n"
              "居酒屋 たぬき亭\nABC ONLINE SERVICE");
    EXPECT_EQ(app().status().text, before.text);
    EXPECT_EQ(dialogs().busy_runs, 0);
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommandTest, ApprovedPairsAreAppendedAndClassifyTheSheet) {
    service().reply(FakeReply(
        gemini_reply("以下の通りです。\n```json\n{\n  \"レストラン 風月庵\": \"接待交際費\",\n"
                     "  \"居酒屋 たぬき亭\": \"接待交際費\",\n  \"ABC ONLINE SERVICE\": "
                     "\"システム利用料\"\n}\n```")));
    EXPECT_EQ(app().sheet().classified, 2u);
    const std::vector<std::string> shops = app().extract_unclassified_shops();
    run_answering_yes();

    // The request carried the prompt of the unclassified shops.
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    Json body = Json::parse(requests[0]["body"].get<std::string>());
    EXPECT_EQ(body["contents"][0]["parts"][0]["text"],
              ai::build_prompt(app().state().kamoku_data, app().state().KAMOKU_SYMBOLS, shops));
    EXPECT_EQ(dialogs().busy_runs, 1);

    // The status line was painted before the request and still shows it.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"status:AIで分類中...", "repaint:AIで分類中..."}));
    EXPECT_EQ(app().status().text, "AIで分類中...");
    EXPECT_EQ(app().status().kind, moricca::app::StatusKind::notice);

    ASSERT_EQ(dialogs().reviews_shown, 1);
    const ai::ReviewRows& rows = dialogs().review_rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].shop, "レストラン 風月庵");
    EXPECT_EQ(rows[0].account, "接待交際費");
    EXPECT_EQ(rows[2].shop, "ABC ONLINE SERVICE");
    for (const auto& row : rows) EXPECT_TRUE(row.ticked && row.enabled);

    // The user unticks 居酒屋 たぬき亭.
    ai::ApprovedMap approved;
    approved.set(rows[0].shop, rows[0].account);
    approved.set(rows[2].shop, rows[2].account);
    EXPECT_TRUE(dialogs().approve(approved));

    std::string rule_file = slurp(dir / "kamoku.txt");
    ASSERT_TRUE(rule_file.starts_with(RULES + "\n# --- AIによる自動追加 (")) << rule_file;
    EXPECT_TRUE(rule_file.ends_with(
        ") ---\n[接待交際費=レストラン 風月庵]\n[システム利用料=ABC ONLINE SERVICE]\n"))
        << rule_file;
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), RULES);
    ASSERT_NE(app().state().kamoku_data.find("接待交際費"), nullptr);
    EXPECT_EQ(app().classify_shop("レストラン 風月庵"), "接待交際費");
    EXPECT_EQ(app().classify_shop("居酒屋 たぬき亭"), "未分類");
    EXPECT_EQ(app().sheet().classified, 5u);

    const auto& box = dialogs().messages.back();
    EXPECT_EQ(box.title, "成功");
    EXPECT_EQ(box.text, "承認された店名をkamoku.txtに追加しました (既存の店名はスキップ)");
    EXPECT_EQ(app().status().text, "✓ 2件の店名をAI分類・更新しました");
    EXPECT_EQ(app().status().kind, moricca::app::StatusKind::success);
}

TEST_F(AiCommandTest, CountIncludesShopsAlreadyCovered) {
    service().reply(FakeReply(gemini_reply("{\"スーパーあおば\": \"食費\"}")));
    run_answering_yes();
    ai::ApprovedMap approved;
    approved.set("スーパーあおば", "食費");
    EXPECT_TRUE(dialogs().approve(approved));
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
    EXPECT_NE(h->out.str().find("kamoku.txtへの新規追加はありません"), std::string::npos);
    EXPECT_EQ(app().status().text, "✓ 1件の店名をAI分類・更新しました");
}

TEST_F(AiCommandTest, ModelsRouteByPrefix) {
    service().reply(FakeReply(openai_reply("{\"レストラン 風月庵\": \"会議費\"}")));
    app().set_ai_model("gpt-5-nano");
    run_answering_yes();
    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/chat/completions");
    EXPECT_EQ(Json::parse(requests[0]["body"].get<std::string>())["model"], "gpt-5-nano");
    ASSERT_EQ(dialogs().review_rows.size(), 1u);
    EXPECT_EQ(dialogs().review_rows[0].account, "会議費");

    for (std::string model : {"claude-3", "Gemini-2.5-flash", "GPT-5"}) {
        dialogs().messages.clear();
        dialogs().reviews_shown = 0;
        app().set_ai_model(model);
        run_answering_yes();
        expect_failure_report("AIの応答からJSON形式を検出できませんでした", "");
    }
    EXPECT_EQ(service().requests().size(), 1u);
}

TEST_F(AiCommandTest, MissingKeyIsReportedAfterTheQuestion) {
    moricca::testing::AppAccess::state(app()).api_keys.gemini.clear();
    run_answering_yes();
    EXPECT_EQ(dialogs().questions.size(), 1u);
    expect_failure_report("Gemini APIキーが設定されていません", "");
    EXPECT_EQ(recorder->events.front(), "status:AIで分類中...");
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommandTest, RejectedKeyNeverShowsAKey) {
    service().reply(
        FakeReply("{\"error\":{\"message\":\"API key not valid: " + GEMINI_KEY + "\"}}", 400));
    run_answering_yes();
    std::string url = service().base() + "/v1beta/models/gemini-2.5-flash:generateContent";
    expect_failure_report("HTTP 400: リクエストが受け付けられませんでした (" + url + ")", "");
    std::string shown = everything_shown();
    EXPECT_EQ(shown.find(GEMINI_KEY), std::string::npos);
    EXPECT_EQ(shown.find(OPENAI_KEY), std::string::npos);
}

TEST_F(AiCommandTest, AnswerEchoingAKeyIsHiddenInTheReport) {
    service().reply(FakeReply(gemini_reply("key " + OPENAI_KEY + " and no object")));
    run_answering_yes();
    expect_failure_report("AIの応答からJSON形式を検出できませんでした", "key *** and no object");
}

TEST_F(AiCommandTest, AnswerWithoutJsonShowsTheRawAnswer) {
    const std::string raw = "申し訳ありませんが分類できません。";
    service().reply(FakeReply(gemini_reply(raw)));
    run_answering_yes();
    expect_failure_report("AIの応答からJSON形式を検出できませんでした", raw);

    std::string long_raw;
    for (int i = 0; i < 700; ++i) long_raw += "な";
    service().reply(FakeReply(gemini_reply(long_raw)));
    run_answering_yes();
    std::string first500;
    for (int i = 0; i < 500; ++i) first500 += "な";
    expect_failure_report("AIの応答からJSON形式を検出できませんでした", first500);
}

TEST_F(AiCommandTest, JsonSyntaxErrorIsReported) {
    service().reply(FakeReply(gemini_reply("```json\n{\"a\": 食費}\n```")));
    run_answering_yes();
    ASSERT_FALSE(dialogs().messages.empty());
    // Said by where the answer broke, never by quoting what the reader read.
    EXPECT_EQ(app().status().text, "AI分類エラー: JSONとして読めません (先頭から7バイト目)");
    EXPECT_TRUE(
        dialogs().messages.back().text.ends_with("\n\n生の応答:\n```json\n{\"a\": 食費}\n```..."));
    EXPECT_TRUE(text::is_valid_utf8(app().status().text)) << app().status().text;
    EXPECT_TRUE(text::is_valid_utf8(dialogs().messages.back().text));
}

TEST_F(AiCommandTest, CancelGivesTheFailureReport) {
    dialogs().cancel_busy = true;
    run_answering_yes();
    expect_failure_report("キャンセルされました", "");
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommandTest, ValuesThatAreNotTextCannotBeApproved) {
    service().reply(FakeReply(gemini_reply(
        "{\"レストラン 風月庵\": 12, \"居酒屋 たぬき亭\": \"接待=交際費\", \"ABC ONLINE "
        "SERVICE\": \"雑費\"}")));
    run_answering_yes();
    const ai::ReviewRows& rows = dialogs().review_rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].account, "12");
    EXPECT_FALSE(rows[0].enabled || rows[0].ticked);
    EXPECT_EQ(rows[0].reason, "追加されません: 科目が文字列ではありません");
    EXPECT_FALSE(rows[1].enabled || rows[1].ticked);
    EXPECT_TRUE(rows[2].enabled && rows[2].ticked);
}

// A pair in which the model repeated a key is shown with the key hidden and can never
// be approved, so the key cannot end up in the rule file.
TEST_F(AiCommandTest, PairsHoldingAKeyAreHiddenAndCannotBeApproved) {
    service().reply(FakeReply(gemini_reply("{\"レストラン " + GEMINI_KEY +
                                           "\": \"食費\", \"居酒屋 たぬき亭\": \"雑費 " +
                                           OPENAI_KEY + "\", \"ABC ONLINE SERVICE\": \"雑費\"}")));
    run_answering_yes();
    const ai::ReviewRows& rows = dialogs().review_rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].shop, "レストラン ***");
    EXPECT_EQ(rows[1].account, "雑費 ***");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(rows[i].enabled || rows[i].ticked);
        EXPECT_EQ(rows[i].reason, "追加されません: APIキーが含まれています");
    }
    EXPECT_TRUE(rows[2].enabled && rows[2].ticked);
    for (const auto& row : rows) {
        EXPECT_EQ((row.shop + row.account).find(GEMINI_KEY), std::string::npos);
        EXPECT_EQ((row.shop + row.account).find(OPENAI_KEY), std::string::npos);
    }
}

// A service message of megabytes reaches neither the status line nor the box whole.
TEST_F(AiCommandTest, HugeServiceMessageIsCutInTheReport) {
    service().reply(FakeReply(R"({"error":{"message":")" + std::string(3 << 20, 'm') + "\"}}"));
    run_answering_yes();
    const std::string error = "AIからの応答が不正です: " + std::string(1986, 'm') + "…(省略)";
    ASSERT_EQ(text::code_point_count("AIからの応答が不正です: " + std::string(1986, 'm')), 2000u);
    expect_failure_report(error, "");
}

TEST_F(AiCommandTest, ApprovingNothingWarnsAndWritesNothing) {
    service().reply(FakeReply(gemini_reply("{}")));
    run_answering_yes();
    ASSERT_EQ(dialogs().reviews_shown, 1);
    EXPECT_TRUE(dialogs().review_rows.empty());
    EXPECT_FALSE(dialogs().approve(ai::ApprovedMap{}));
    EXPECT_EQ(dialogs().messages.back().title, "警告");
    EXPECT_EQ(dialogs().messages.back().text, "承認された項目がありません");
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
    EXPECT_FALSE(std::filesystem::exists(dir / "kamoku.txt.backup"));
    EXPECT_EQ(app().status().text, "AIで分類中...");
}

// The rows the dialog would hand over: the ticked, enabled ones.
ai::ApprovedMap ticked(const ai::ReviewRows& rows) {
    ai::ApprovedMap approved;
    for (const auto& row : rows)
        if (row.enabled && row.ticked) approved.set(row.shop, row.account);
    return approved;
}

// Pairs that do not fit the request start unticked with their reason; shops the
// user leaves unticked are remembered and marked in later reviews until the list is
// emptied.
TEST_F(AiCommandTest, AnswersThatDoNotFitStartUntickedAndDeclinedShopsAreMarkedLater) {
    service().reply(FakeReply(
        gemini_reply(R"({"レストラン 風月庵": "接待交際費", "居酒屋 たぬき亭": "架空科目",)"
                     R"( "注入店舗": "雑費", "ABC ONLINE SERVICE": "未分類"})")));
    run_answering_yes();
    {
        const ai::ReviewRows& rows = dialogs().review_rows;
        ASSERT_EQ(rows.size(), 4u);
        const std::pair<bool, const char*> expected[] = {
            {true, ""},
            {false, "新しい科目"},
            {false, "依頼していない店舗"},
            {false, "未分類のまま"},
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(rows[i].enabled) << rows[i].shop;
            EXPECT_EQ(rows[i].ticked, expected[i].first) << rows[i].shop;
            EXPECT_EQ(rows[i].reason, expected[i].second) << rows[i].shop;
        }
        EXPECT_TRUE(dialogs().approve(ticked(rows)));
    }
    EXPECT_TRUE(slurp(dir / "kamoku.txt").ends_with(") ---\n[接待交際費=レストラン 風月庵]\n"));
    // Only the real offer the user turned down is remembered.
    const std::string declined = slurp(dir / "declined_shops.txt");
    EXPECT_NE(declined.find("\tgemini-2.5-flash\t架空科目\t居酒屋 たぬき亭\n"), std::string::npos)
        << declined;
    EXPECT_EQ(declined.find("注入店舗"), std::string::npos);
    EXPECT_EQ(declined.find("ABC ONLINE SERVICE"), std::string::npos);

    service().reply(FakeReply(gemini_reply(R"({"居酒屋 たぬき亭": "接待交際費"})")));
    run_answering_yes();
    ASSERT_EQ(dialogs().review_rows.size(), 1u);
    EXPECT_FALSE(dialogs().review_rows[0].ticked);
    EXPECT_EQ(dialogs().review_rows[0].reason, "前回見送り");

    // The menu entry asks, then empties the list.
    dialogs().yes_no_answers.push_back(true);
    commands().forget_declined_shops();
    EXPECT_EQ(dialogs().questions.back().title, "確認");
    EXPECT_EQ(app().status().text, "見送った店舗の記録を消去しました (1件)");
    run_answering_yes();
    EXPECT_TRUE(dialogs().review_rows[0].ticked);
}

// The append starts from the file as it is when the lock is taken: rules another
// program added after the window read the file are kept and count for the skip test.
TEST_F(AiCommandTest, ChangesAnotherProgramMadeMeanwhileAreKept) {
    service().reply(FakeReply(
        gemini_reply(R"({"レストラン 風月庵": "接待交際費", "居酒屋 たぬき亭": "接待交際費"})")));
    run_answering_yes();
    const std::string meanwhile = RULES + "[接待交際費=レストラン]\n";
    dir.write("kamoku.txt", meanwhile);
    EXPECT_TRUE(dialogs().approve(ticked(dialogs().review_rows)));
    const std::string file = slurp(dir / "kamoku.txt");
    EXPECT_TRUE(file.starts_with(meanwhile + "\n# --- AIによる自動追加 (")) << file;
    EXPECT_TRUE(file.ends_with(") ---\n[接待交際費=居酒屋 たぬき亭]\n")) << file;
    EXPECT_EQ(slurp(dir / "kamoku.txt.backup"), meanwhile);
}

// Another program holding the rule file's lock for longer than the wait: nothing is
// written and the user is told why.
TEST_F(AiCommandTest, RuleFileLockedByAnotherProgramIsReportedAndNothingWritten) {
    service().reply(FakeReply(gemini_reply(R"({"レストラン 風月庵": "接待交際費"})")));
    run_answering_yes();
    const text::FileLock other(dir / "kamoku.txt");
    EXPECT_FALSE(dialogs().approve(ticked(dialogs().review_rows)));
    EXPECT_EQ(dialogs().messages.back().text,
              "kamoku.txtの更新に失敗: 別のプログラムが「" + (dir / "kamoku.txt").string() +
                  "」を変更中です (5秒待ちました)。しばらくしてからもう一度お試しください");
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
}

TEST_F(AiCommandTest, FailedAppendKeepsTheDialogOpenAndTheRuleSet) {
    service().reply(FakeReply(gemini_reply("{\"レストラン 風月庵\": \"会議費\"}")));
    run_answering_yes();
    const std::string broken = "[食費=\xff]\n";
    dir.write("kamoku.txt", broken);
    const rules::RuleSet before = app().state().kamoku_data;
    ai::ApprovedMap approved;
    approved.set("レストラン 風月庵", "会議費");
    EXPECT_FALSE(dialogs().approve(approved));

    const auto& box = dialogs().messages.back();
    EXPECT_EQ(box.title, "エラー");
    EXPECT_TRUE(box.text.starts_with("kamoku.txtの更新に失敗: ")) << box.text;
    EXPECT_TRUE(app().status().text.starts_with("AI分類後の更新エラー: "));
    EXPECT_EQ(app().status().text.substr(std::string("AI分類後の更新エラー: ").size()),
              box.text.substr(std::string("kamoku.txtの更新に失敗: ").size()));
    EXPECT_EQ(app().status().kind, moricca::app::StatusKind::error);
    EXPECT_EQ(slurp(dir / "kamoku.txt"), broken);
    EXPECT_TRUE(app().state().kamoku_data == before);
}

}  // namespace
}  // namespace moricca::app
