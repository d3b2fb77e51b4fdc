#include "ai/client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ai/http_client.hpp"
#include "app/reasons.hpp"
#include "support/fake_service.hpp"

namespace moricca::ai {
namespace {

using testing::FakeReply;
using testing::FakeService;
using testing::gemini_reply;
using testing::openai_reply;
using Json = nlohmann::json;

const std::string GEMINI_KEY = "AIzaTestGeminiKey-9f8e7d";
const std::string OPENAI_KEY = "sk-test-openai-key-1a2b3c";

class ClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FakeService>(); }
    static void TearDownTestSuite() { service_.reset(); }
    void SetUp() override { service_->clear_requests(); }

    FakeService& service() { return *service_; }

    ClientOptions options() const {
        ClientOptions o;
        o.ca_file = service_->ca_file().string();
        o.idle_timeout_seconds = 5;
        o.secrets = {GEMINI_KEY, OPENAI_KEY};
        return o;
    }

    std::string gemini(const std::string& prompt = "プロンプト") {
        return call_gemini(service().base(), GEMINI_KEY, "gemini-2.5-flash", prompt, options());
    }
    std::string openai(const std::string& prompt = "プロンプト") {
        return call_openai(service().base(), OPENAI_KEY, "gpt-5-nano", prompt, options());
    }

    // The failure text of `call`, which must fail.
    template <class Call>
    std::string failure_of(Call call) {
        // What the user is shown of the failure.
        try {
            call();
        } catch (const std::exception& e) {
            return app::reason(e);
        }
        ADD_FAILURE() << "the call did not fail";
        return {};
    }

    static std::unique_ptr<FakeService> service_;
};
std::unique_ptr<FakeService> ClientTest::service_;

void expect_no_key(const std::string& text) {
    EXPECT_EQ(text.find(GEMINI_KEY), std::string::npos) << text;
    EXPECT_EQ(text.find(OPENAI_KEY), std::string::npos) << text;
}

TEST_F(ClientTest, GeminiSendsOnePromptWithTheKeyInAHeaderOnly) {
    service().reply(FakeReply(gemini_reply("{\"店\": \"食費\"}")));
    EXPECT_EQ(gemini("分類して\n\"引用\""), "{\"店\": \"食費\"}");

    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json& request = requests[0];
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/v1beta/models/gemini-2.5-flash:generateContent");
    EXPECT_EQ(request["headers"]["x-goog-api-key"], GEMINI_KEY);
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_FALSE(request["headers"].contains("authorization"));
    EXPECT_EQ(request["path"].get<std::string>().find(GEMINI_KEY), std::string::npos);
    EXPECT_EQ(Json::parse(request["body"].get<std::string>()),
              Json::parse(R"({"contents":[{"parts":[{"text":"分類して\n\"引用\""}]}]})"));
}

TEST_F(ClientTest, OpenAiSendsModelAndOneUserMessage) {
    service().reply(FakeReply(openai_reply("答え")));
    EXPECT_EQ(openai("質問"), "答え");

    auto requests = service().requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json& request = requests[0];
    EXPECT_EQ(request["path"], "/v1/chat/completions");
    EXPECT_EQ(request["headers"]["authorization"], "Bearer " + OPENAI_KEY);
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_FALSE(request["headers"].contains("x-goog-api-key"));
    EXPECT_EQ(
        Json::parse(request["body"].get<std::string>()),
        Json::parse(R"({"model":"gpt-5-nano","messages":[{"role":"user","content":"質問"}]})"));
}

TEST_F(ClientTest, MissingKeyFailsWithoutAnyConnection) {
    EXPECT_EQ(
        failure_of([&] { call_gemini(service().base(), "", "gemini-2.5-flash", "p", options()); }),
        "Gemini APIキーが設定されていません");
    EXPECT_EQ(failure_of([&] { call_openai(service().base(), "", "gpt-5-nano", "p", options()); }),
              "OpenAI APIキーが設定されていません");
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(ClientTest, KeyWithALineBreakIsRefusedBeforeSending) {
    std::string text = failure_of([&] {
        call_openai(service().base(), "sk-abc\r\nX-Injected: 1", "gpt-5-nano", "p", options());
    });
    EXPECT_NE(text.find("使用できない文字"), std::string::npos) << text;
    EXPECT_EQ(text.find("sk-abc"), std::string::npos) << text;
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(ClientTest, ModelNameCannotChangeThePath) {
    service().reply(FakeReply(gemini_reply("x")));
    call_gemini(service().base(), GEMINI_KEY, "gemini/../x?y#z", "p", options());
    EXPECT_EQ(service().requests().at(0)["path"],
              "/v1beta/models/gemini%2F..%2Fx%3Fy%23z:generateContent");
}

TEST_F(ClientTest, ErrorStatusFailsOnTheStatusAloneAndHidesTheKeys) {
    // The failure carries the status and the address, never the reply's text.
    auto status_failure = [](auto call) {
        try {
            call();
        } catch (const HttpError& e) {
            return std::make_pair(e.status(), e.url() + " " + e.what());
        }
        ADD_FAILURE() << "the call did not fail on its status";
        return std::make_pair(0L, std::string());
    };
    for (int status : {400, 401, 429, 500, 503, 599}) {
        service().reply(
            FakeReply(R"({"error":{"message":"API key not valid: )" + GEMINI_KEY + "\"}}", status));
        auto [gemini_status, gemini_text] = status_failure([&] { gemini(); });
        EXPECT_EQ(gemini_status, status);
        EXPECT_TRUE(gemini_text.starts_with(service().base() +
                                            "/v1beta/models/gemini-2.5-flash:generateContent"))
            << gemini_text;
        EXPECT_EQ(gemini_text.find("API key not valid"), std::string::npos);
        expect_no_key(gemini_text);

        auto [openai_status, openai_text] = status_failure([&] { openai(); });
        EXPECT_EQ(openai_status, status);
        EXPECT_TRUE(openai_text.starts_with(service().base() + "/v1/chat/completions"));
    }
}

TEST_F(ClientTest, GeminiReplyShapes) {
    struct Case {
        std::string body;
        std::string expected;  // the result, or the failure text (prefix when it ends in "*")
        bool fails;
    };
    const std::vector<Case> cases = {
        {R"({"error":{"code":400,"message":"quota exceeded"}})",
         "AIからの応答が不正です: quota exceeded", true},
        {R"({"candidates":null,"error":{"message":"m"}})", "AIからの応答が不正です: m", true},
        {R"({"candidates":[]})", R"(AIからの応答が不正です (candidatesなし): {"candidates":[]})",
         true},
        {R"({})", "AIからの応答が不正です (candidatesなし): {}", true},
        {R"([1,2])", "AIからの応答が不正です (candidatesなし): [1,2]", true},
        {R"({"error":"plain"})", "AIからの応答が不正です (error.messageなし): *", true},
        {R"({"candidates":[{"finishReason":"SAFETY"}]})",
         "AIの応答が安全上の理由でブロックされました。", true},
        {R"({"candidates":[{"content":{"role":"model"},"finishReason":"SAFETY"}]})",
         "AIの応答が安全上の理由でブロックされました。", true},
        {R"({"candidates":[{"finishReason":"RECITATION"}]})",
         R"(AIからの応答が不正です (content/partsなし): {"candidates":[{"finishReason":"RECITATION"}]})",
         true},
        {R"({"candidates":[{"content":{"parts":[]}}]})", "AIからの応答の形式が不正です: *", true},
        {R"({"candidates":[{"content":{"parts":[{"inlineData":{}}]}}]})",
         "AIからの応答の形式が不正です: *", true},
        {R"({"candidates":[{"content":{"parts":[{"text":5}]}}]})",
         "AIからの応答の形式が不正です: *", true},
        {R"({"candidates":{"0":{}}})", "AIからの応答の形式が不正です: *", true},
        {R"({"candidates":["x"]})", "AIからの応答の形式が不正です: *", true},
        {R"({"candidates":[{"content":"text"}]})",
         R"(AIからの応答が不正です (content/partsなし): {"candidates":[{"content":"text"}]})",
         true},
        {R"({"candidates":[{"content":["parts"]}]})",
         R"(AIからの応答が不正です (content/partsなし): {"candidates":[{"content":["parts"]}]})",
         true},
        {R"({"candidates":[{"content":7,"finishReason":"SAFETY"}]})",
         "AIの応答が安全上の理由でブロックされました。", true},
        {R"({"candidates":[{"content":"parts","finishReason":"SAFETY"}]})",
         "AIの応答が安全上の理由でブロックされました。", true},
        {R"({"candidates":[{"content":{"parts":[{"text":"first"},{"text":"second"}]}}]})", "first",
         false},
        {R"({"candidates":[{"content":{"parts":[{"text":"one"}]}},{"content":{"parts":[{"text":"two"}]}}]})",
         "one", false},
        {R"({"candidates":[{"content":{"parts":[{"text":"{\"a\""}]},"finishReason":"MAX_TOKENS"}]})",
         "{\"a\"", false},
        {R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        service().reply(FakeReply(c.body));
        if (!c.fails) {
            EXPECT_EQ(gemini(), c.expected);
            continue;
        }
        std::string text = failure_of([&] { gemini(); });
        if (c.expected.ends_with('*'))
            EXPECT_TRUE(text.starts_with(c.expected.substr(0, c.expected.size() - 1))) << text;
        else
            EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ClientTest, OpenAiReplyShapes) {
    struct Case {
        std::string body;
        std::string expected;
        bool fails;
    };
    const std::vector<Case> cases = {
        {R"({"error":{"message":"Incorrect API key provided"}})",
         "AIからの応答が不正です: Incorrect API key provided", true},
        {R"({"choices":[]})", R"(AIからの応答が不正です (choicesなし): {"choices":[]})", true},
        {R"({"id":"x"})", R"(AIからの応答が不正です (choicesなし): {"id":"x"})", true},
        {R"({"choices":[{"index":0}]})", "AIからの応答の形式が不正です: *", true},
        {R"({"choices":[{"message":{"role":"assistant","content":null}}]})",
         "AIからの応答の形式が不正です: *", true},
        {R"({"choices":[{"message":{"role":"assistant"}}]})", "AIからの応答の形式が不正です: *",
         true},
        {R"({"choices":[{"message":"text"}]})", "AIからの応答の形式が不正です: *", true},
        {R"({"choices":"text"})", "AIからの応答の形式が不正です: *", true},
        {R"({"choices":[{"message":{"content":"first"}},{"message":{"content":"second"}}]})",
         "first", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        service().reply(FakeReply(c.body));
        if (!c.fails) {
            EXPECT_EQ(openai(), c.expected);
            continue;
        }
        std::string text = failure_of([&] { openai(); });
        if (c.expected.ends_with('*'))
            EXPECT_TRUE(text.starts_with(c.expected.substr(0, c.expected.size() - 1))) << text;
        else
            EXPECT_EQ(text, c.expected);
    }
}

TEST_F(ClientTest, BodyThatIsNotJsonFailsSayingWhereItBroke) {
    service().reply(FakeReply("<html>Bad Gateway</html>"));
    std::string text = failure_of([&] { gemini(); });
    EXPECT_EQ(text, "JSONとして読めません (先頭から1バイト目)");
    service().reply(FakeReply(""));
    text = failure_of([&] { openai(); });
    EXPECT_TRUE(text.starts_with("JSONとして読めません")) << text;
}

TEST_F(ClientTest, EchoedKeysAreHiddenInEveryFailureText) {
    // A reply quoted in a failure text, and a reader error quoting the body.
    for (const std::string& body :
         {R"({"echo":")" + GEMINI_KEY + R"(","other":")" + OPENAI_KEY + "\"}",
          R"({"error":{"message":"bad key )" + GEMINI_KEY + " " + OPENAI_KEY + "\"}}",
          // A raw control character makes the reader's own message quote the key.
          "{\"a\":\"" + GEMINI_KEY + "\x01\"}"}) {
        service().reply(FakeReply(body));
        std::string text = failure_of([&] { gemini(); });
        expect_no_key(text);
        // A quoted reply shows where a key stood; a reader error quotes nothing.
        if (!text.starts_with("JSONとして読めません")) {
            EXPECT_NE(text.find("***"), std::string::npos) << text;
        }
        text = failure_of([&] { openai(); });
        expect_no_key(text);
    }
}

TEST_F(ClientTest, LongRepliesQuotedInFailuresAreCut) {
    service().reply(
        FakeReply(R"({"candidates":[],"padding":")" + std::string(100000, 'x') + "\"}"));
    std::string text = failure_of([&] { gemini(); });
    EXPECT_LT(text.size(), 3000u);
    EXPECT_TRUE(text.ends_with("…(省略)")) << text.substr(text.size() - 40);
}

// A reply nested 100,000 levels deep (about 200 KB) is refused in words; quoting it
// or its parts recursed once per level and overflowed the stack.
TEST_F(ClientTest, DeeplyNestedRepliesFailInWords) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    for (const std::string& body :
         {deep, R"({"candidates":[],"x":)" + deep + "}", R"({"error":{"message":)" + deep + "}}"}) {
        SCOPED_TRACE(body.substr(0, 30));
        service().reply(FakeReply(body));
        EXPECT_EQ(failure_of([&] { gemini(); }), "JSONの入れ子が深すぎます (256段まで)");
        EXPECT_EQ(failure_of([&] { openai(); }), "JSONの入れ子が深すぎます (256段まで)");
    }
}

// The service's own message is quoted in the failure text; a huge one is cut, after
// the keys in it are hidden, so that the cut cannot leave the start of a key.
TEST_F(ClientTest, LongErrorMessagesAreCutAfterHidingKeys) {
    const std::string message = std::string(1950, 'x') + GEMINI_KEY + std::string(3 << 20, 'y');
    service().reply(FakeReply(R"({"error":{"message":")" + message + "\"}}"));
    for (const std::string& text : {failure_of([&] { gemini(); }), failure_of([&] { openai(); })}) {
        EXPECT_LT(text.size(), 2200u);
        EXPECT_NE(text.find("x***yyyy"), std::string::npos);
        EXPECT_TRUE(text.ends_with("yyyy…(省略)")) << text.substr(text.size() - 40);
    }
}

TEST_F(ClientTest, CertificateIsVerified) {
    service().reply(FakeReply(gemini_reply("x")));
    ClientOptions system_store = options();
    system_store.ca_file.clear();
    std::string text = failure_of(
        [&] { call_gemini(service().base(), GEMINI_KEY, "gemini-2.5-flash", "p", system_store); });
    EXPECT_EQ(text, "サーバー 127.0.0.1 に接続できません (証明書を検証できません)");
    expect_no_key(text);

    ClientOptions other = options();
    other.ca_file = service().other_ca_file().string();
    text = failure_of([&] { call_openai(service().base(), OPENAI_KEY, "gpt-5-nano", "p", other); });
    EXPECT_EQ(text, "サーバー 127.0.0.1 に接続できません (証明書を検証できません)");
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(ClientTest, ConnectionFailureIsReported) {
    std::string text = failure_of([&] {
        call_gemini("https://127.0.0.1:1", GEMINI_KEY, "gemini-2.5-flash", "p", options());
    });
    EXPECT_EQ(text, "サーバー 127.0.0.1 に接続できません (接続が拒否されたか、到達できません)");
    expect_no_key(text);
}

TEST_F(ClientTest, PlainHttpIsRefused) {
    std::string text = failure_of(
        [&] { call_openai("http://127.0.0.1:1", OPENAI_KEY, "gpt-5-nano", "p", options()); });
    EXPECT_EQ(text, "サーバー 127.0.0.1 に接続できません (HTTPSのアドレスではありません)");
}

TEST_F(ClientTest, SilenceLongerThanTheLimitFails) {
    service().reply(FakeReply(gemini_reply("late")).delayed(4));
    ClientOptions quick = options();
    quick.idle_timeout_seconds = 1;
    std::string text = failure_of(
        [&] { call_gemini(service().base(), GEMINI_KEY, "gemini-2.5-flash", "p", quick); });
    EXPECT_EQ(text, "サーバー 127.0.0.1 から応答がありません (1秒間データを受信しませんでした)");
    expect_no_key(text);
}

TEST_F(ClientTest, TricklingReplyLongerThanTheLimitIsNotCutOff) {
    std::string text(3000, 'a');
    service().reply(FakeReply(openai_reply(text)).trickled(6, 0.6));
    ClientOptions limit = options();
    limit.idle_timeout_seconds = 2;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call_openai(service().base(), OPENAI_KEY, "gpt-5-nano", "p", limit), text);
    // The exchange outlasted the limit, so only silence can have been measured.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ClientTest, TwentyMegabyteReply) {
    testing::TempDir dir;
    std::string text(20 << 20, 'z');
    text.replace(0, 9, "{\"a\":\"b\"}");
    auto body = dir.write("big.json", gemini_reply(text));
    service().reply(FakeReply::from_file(body));
    EXPECT_EQ(gemini(), text);
}

TEST_F(ClientTest, CancelStopsAWaitingRequest) {
    service().reply(FakeReply(gemini_reply("late")).delayed(20));
    std::atomic<bool> cancelled{false};
    ClientOptions cancellable = options();
    cancellable.cancelled = &cancelled;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = true;
    });
    auto start = std::chrono::steady_clock::now();
    std::string text = failure_of(
        [&] { call_gemini(service().base(), GEMINI_KEY, "gemini-2.5-flash", "p", cancellable); });
    canceller.join();
    EXPECT_EQ(text, "キャンセルされました");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(ClientTest, CancelBeforeStartSendsNothing) {
    std::atomic<bool> cancelled{true};
    ClientOptions cancellable = options();
    cancellable.cancelled = &cancelled;
    EXPECT_EQ(failure_of([&] {
                  call_openai(service().base(), OPENAI_KEY, "gpt-5-nano", "p", cancellable);
              }),
              "キャンセルされました");
    EXPECT_TRUE(service().requests().empty());
}

TEST(Redact, HidesEveryFormOfEachSecret) {
    EXPECT_EQ(redact("a KEY b KEY", {"KEY"}), "a *** b ***");
    EXPECT_EQ(redact("q=k%2By%3D", {"k+y="}), "q=***");
    EXPECT_EQ(redact(R"({"v":"a\"b"})", {"a\"b"}), R"({"v":"***"})");
    EXPECT_EQ(redact("nothing", {"", "zzz"}), "nothing");
}

TEST(Redact, AKeyThatContainsAnotherIsHiddenWholeInEitherOrder) {
    EXPECT_EQ(redact("a sk-secret-123 b", {"sk-secret", "sk-secret-123"}), "a *** b");
    EXPECT_EQ(redact("a sk-secret-123 b", {"sk-secret-123", "sk-secret"}), "a *** b");
    EXPECT_EQ(redact("q=k%20y%20z&r=k%20y", {"k y", "k y z"}), "q=***&r=***");
    EXPECT_EQ(redact("q=k%20y%20z&r=k%20y", {"k y z", "k y"}), "q=***&r=***");
}

}  // namespace
}  // namespace moricca::ai
