// The client of an OpenAI-compatible endpoint on the user's own machine, against a
// plain-HTTP loopback service (and the HTTPS one for the certificate check).
#include <gtest/gtest.h>

#include "ai/client.hpp"
#include "ai/http_client.hpp"
#include "app/reasons.hpp"
#include "support/fake_service.hpp"

namespace moricca::ai {
namespace {

using testing::FakeReply;
using testing::FakeService;
using testing::openai_reply;
using Json = nlohmann::json;

const std::string LOCAL_KEY = "local-secret-key-4d5e";

class LocalClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FakeService>(true); }
    static void TearDownTestSuite() { service_.reset(); }
    void SetUp() override { service_->clear_requests(); }

    FakeService& service() { return *service_; }

    static ClientOptions options() {
        ClientOptions o;
        o.idle_timeout_seconds = 5;
        return o;
    }

    template <class Call>
    std::string failure_of(Call call) {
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
std::unique_ptr<FakeService> LocalClientTest::service_;

TEST_F(LocalClientTest, SendsTheOpenAiRequestToChatCompletionsWithoutAKey) {
    service().reply(FakeReply(openai_reply("{\"店\": \"食費\"}")));
    // One "/" at the end of the base changes nothing.
    for (std::string suffix : {"/v1", "/v1/"}) {
        service().clear_requests();
        EXPECT_EQ(call_local(service().base() + suffix, "", "llama3.1:8b", "分類して", options()),
                  "{\"店\": \"食費\"}");
        auto requests = service().requests();
        ASSERT_EQ(requests.size(), 1u);
        const Json& request = requests[0];
        EXPECT_EQ(request["method"], "POST");
        EXPECT_EQ(request["path"], "/v1/chat/completions");
        EXPECT_EQ(request["headers"]["content-type"], "application/json");
        EXPECT_FALSE(request["headers"].contains("authorization"));
        EXPECT_EQ(Json::parse(request["body"].get<std::string>()),
                  Json::parse(R"({"model":"llama3.1:8b",)"
                              R"("messages":[{"role":"user","content":"分類して"}]})"));
    }
}

TEST_F(LocalClientTest, KeyIsSentAsABearerTokenAndHiddenInFailures) {
    service().reply(FakeReply(openai_reply("答え")));
    EXPECT_EQ(call_local(service().base() + "/v1", LOCAL_KEY, "m", "p", options()), "答え");
    EXPECT_EQ(service().requests().at(0)["headers"]["authorization"], "Bearer " + LOCAL_KEY);

    service().reply(FakeReply(R"({"error":{"message":"bad key )" + LOCAL_KEY + "\"}}"));
    std::string text =
        failure_of([&] { call_local(service().base() + "/v1", LOCAL_KEY, "m", "p", options()); });
    EXPECT_EQ(text, "AIからの応答が不正です: bad key ***");
}

TEST_F(LocalClientTest, RepliesAreReadAsOpenAiReplies) {
    service().reply(FakeReply(R"({"choices":[]})"));
    EXPECT_EQ(failure_of([&] { call_local(service().base(), "", "m", "p", options()); }),
              R"(AIからの応答が不正です (choicesなし): {"choices":[]})");
    service().reply(FakeReply("{}", 404));
    EXPECT_EQ(failure_of([&] { call_local(service().base(), "", "m", "p", options()); }),
              "HTTP 404: 送信先が見つかりません。モデル名を確認してください (" + service().base() +
                  "/chat/completions)");
}

TEST_F(LocalClientTest, BaseAddressRules) {
    struct Case {
        std::string base;
        std::string problem;  // "" accepted, "http" plain http refused, "address" not usable
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:11434/v1", ""},
        {"http://127.200.3.4/v1", ""},
        {"http://localhost:8080/v1", ""},
        {"HTTP://LocalHost:8080/v1", ""},
        {"http://[::1]:8080/v1", ""},
        {"https://models.example.com/v1", ""},
        {"https://192.168.1.5:8443", ""},
        {"http://192.168.1.5:11434/v1", "http"},
        {"http://128.0.0.1/v1", "http"},
        {"http://0.0.0.0:8080/v1", "http"},
        {"http://127.0.0.1.example.com/v1", "http"},
        {"http://localhost.example.com/v1", "http"},
        {"http://localhost@example.com/v1", "http"},
        {"http://[::2]/v1", "http"},
        {"http://[::ffff:127.0.0.1]/v1", "http"},
        {"ftp://127.0.0.1/v1", "address"},
        {"file:///tmp/socket", "address"},
        {"127.0.0.1:11434/v1", "address"},
        {"", "address"},
    };
    for (const Case& c : cases) {
        std::string problem = local_base_problem(c.base);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.base;
        } else if (c.problem == "http") {
            EXPECT_EQ(problem,
                      "httpで接続できるのはこのコンピューター上のサーバー(127.0.0.1、::1、"
                      "localhost)だけです。ほかのホストにはhttpsを指定してください: " +
                          without_credentials(c.base));
        } else {
            EXPECT_EQ(problem,
                      "ローカルAIサーバーのアドレスが正しくありません "
                      "(http://またはhttps://で始まるアドレスを指定してください): " +
                          without_credentials(c.base));
        }
    }
}

TEST_F(LocalClientTest, PlainHttpToAnotherHostIsRefusedBeforeAnyConnection) {
    // 192.0.2.0/24 is reserved for documentation: nothing there could answer.
    const std::string base = "http://192.0.2.1:11434/v1";
    std::string text = failure_of([&] { call_local(base, LOCAL_KEY, "m", "p", options()); });
    EXPECT_EQ(text, local_base_problem(base));

    // The HTTP client refuses it on its own as well.
    HttpOptions http;
    http.loopback_http = true;
    text = failure_of([&] { https_post(base + "/chat/completions", {}, "{}", http); });
    EXPECT_EQ(text, "サーバー 192.0.2.1 に接続できません (HTTPSのアドレスではありません)");
}

TEST_F(LocalClientTest, OnlyTheLocalClientAcceptsPlainHttp) {
    service().reply(FakeReply(openai_reply("x")));
    std::string text = failure_of([&] { call_openai(service().base(), "k", "m", "p", options()); });
    EXPECT_EQ(text, "サーバー 127.0.0.1 に接続できません (HTTPSのアドレスではありません)");
    EXPECT_TRUE(service().requests().empty());
}

TEST_F(LocalClientTest, RefusedConnectionSaysTheServerIsNotRunning) {
    for (std::string base : {"http://127.0.0.1:1/v1", "http://localhost:1"}) {
        EXPECT_EQ(failure_of([&] { call_local(base, "", "m", "p", options()); }),
                  "ローカルAIサーバーが起動していません: " + base + " に接続できませんでした");
    }
}

TEST_F(LocalClientTest, SilenceLongerThanTheLimitFails) {
    service().reply(FakeReply(openai_reply("late")).delayed(3));
    ClientOptions quick = options();
    quick.idle_timeout_seconds = 1;
    std::string text = failure_of([&] { call_local(service().base(), "", "m", "p", quick); });
    EXPECT_EQ(text, "サーバー 127.0.0.1 から応答がありません (1秒間データを受信しませんでした)");
}

TEST(LocalHttpsClient, CertificateIsVerifiedOnLoopbackToo) {
    FakeService secure;
    secure.reply(FakeReply(openai_reply("安全")));
    ClientOptions trusted;
    trusted.ca_file = secure.ca_file().string();
    EXPECT_EQ(call_local(secure.base() + "/v1", "", "m", "p", trusted), "安全");

    ClientOptions other = trusted;
    other.ca_file = secure.other_ca_file().string();
    try {
        call_local(secure.base() + "/v1", "", "m", "p", other);
        ADD_FAILURE() << "an unknown certificate was accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(app::reason(e), "サーバー 127.0.0.1 に接続できません (証明書を検証できません)");
    }
    EXPECT_EQ(secure.requests().size(), 1u);
}

TEST(LoopbackHost, TableOfHosts) {
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.255.255.255", "localhost", "LOCALHOST",
                             "::1", "[::1]", "[0:0:0:0:0:0:0:1]"})
        EXPECT_TRUE(is_loopback_host(host)) << host;
    for (const char* host : {"", "126.255.255.255", "128.0.0.1", "0.0.0.0", "127.1", "0x7f.0.0.1",
                             "localhost.", "localhost.localdomain", "::", "[::2]",
                             "::ffff:127.0.0.1", "example.com", "127.0.0.1.example.com"})
        EXPECT_FALSE(is_loopback_host(host)) << host;
}

TEST(WithoutCredentials, TableOfAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:pw@127.0.0.1:1/v1", "http://127.0.0.1:1/v1"},
        {"https://user@example.com/v1?q=a@b", "https://example.com/v1?q=a@b"},
        {"http://u:p@x@[::1]:8080", "http://[::1]:8080"},
        {"HTTP://a:b@localhost#frag@x", "HTTP://localhost#frag@x"},
        {"user:pw@127.0.0.1/v1", "127.0.0.1/v1"},
        {"http://127.0.0.1:11434/v1", "http://127.0.0.1:11434/v1"},
        {"http://example.com/a@b", "http://example.com/a@b"},
        {"", ""},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(without_credentials(url), shown) << url;
}

}  // namespace
}  // namespace moricca::ai
