// Requests in batches: cutting the list, sending one batch after another over a
// loopback service, merging the answers and reporting the failed batches.
#include "ai/batches.hpp"

#include <gtest/gtest.h>

#include "ai/client.hpp"
#include "ai/http_client.hpp"
#include "ai/reply.hpp"
#include "support/fake_service.hpp"

namespace moricca::ai {
namespace {

using testing::FakeReply;
using testing::FakeService;
using testing::openai_reply;
using Json = nlohmann::ordered_json;

TEST(BatchSize, ParsedFromText) {
    EXPECT_EQ(parse_batch_size("300"), 300u);
    EXPECT_EQ(parse_batch_size(" 1\u3000"), 1u);
    EXPECT_EQ(parse_batch_size("007"), 7u);
    for (const char* bad :
         {"", " ", "0", "-5", "+5", "1.5", "1e3", "３００", "12a", "99999999999999999999999"})
        EXPECT_EQ(parse_batch_size(bad), std::nullopt) << bad;
}

TEST(SplitBatches, RunsInOrderWithTheRestLast) {
    const std::vector<std::string> shops = {"a", "b", "c", "d", "e"};
    using Batches = std::vector<std::vector<std::string>>;
    EXPECT_EQ(split_batches(shops, 2), (Batches{{"a", "b"}, {"c", "d"}, {"e"}}));
    EXPECT_EQ(split_batches(shops, 5), (Batches{shops}));
    EXPECT_EQ(split_batches(shops, 300), (Batches{shops}));
    EXPECT_EQ(split_batches(shops, 1).size(), 5u);
    EXPECT_TRUE(split_batches({}, 3).empty());
}

class BatchRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FakeService>(true); }
    static void TearDownTestSuite() { service_.reset(); }
    void SetUp() override { service_->clear_requests(); }

    // Three requests to the local model, with the prompts "p1" to "p3".
    static std::vector<ClassificationRequest> three_batches() {
        std::vector<ClassificationRequest> batches(3);
        for (std::size_t i = 0; i < batches.size(); ++i) {
            ClassificationRequest& request = batches[i];
            request.keys.local_api_base = service_->base() + "/v1";
            request.keys.local_model = "qwen";
            request.model = local_model_label("qwen");
            request.prompt = "p" + std::to_string(i + 1);
            request.idle_timeout_seconds = 5;
        }
        return batches;
    }

    std::vector<std::string> prompts_sent() const {
        std::vector<std::string> prompts;
        for (const auto& request : service_->requests())
            prompts.push_back(nlohmann::json::parse(
                request["body"].get<std::string>())["messages"][0]["content"]);
        return prompts;
    }

    static std::unique_ptr<FakeService> service_;
};
std::unique_ptr<FakeService> BatchRequestTest::service_;

TEST_F(BatchRequestTest, AFailedBatchKeepsTheOthers) {
    service_->replies({FakeReply(openai_reply(R"({"店1": "食費"})")), FakeReply("{}", 500),
                       FakeReply(openai_reply(R"({"店3": "雑費", "店1": "会議費"})"))});
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    const std::atomic<bool> never{false};
    auto outcomes = request_batches(
        three_batches(), never, [&](std::size_t i, std::size_t k) { progress.emplace_back(i, k); });

    EXPECT_EQ(prompts_sent(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_FALSE(outcomes[0].failure);
    EXPECT_TRUE(outcomes[1].failure);
    EXPECT_FALSE(outcomes[2].failure);
    // A shop named again keeps its first place and takes the later answer.
    EXPECT_EQ(merge_classifications(outcomes).object.dump(), R"({"店1":"会議費","店3":"雑費"})");
}

TEST_F(BatchRequestTest, CancelStopsBeforeTheNextBatch) {
    service_->reply(FakeReply(openai_reply(R"({"店": "食費"})")));
    std::atomic<bool> cancelled{false};
    // The user cancels once the first answer is in, as the second batch is about to go.
    auto outcomes = request_batches(three_batches(), cancelled, [&](std::size_t i, std::size_t) {
        if (i == 2) cancelled = true;
    });
    EXPECT_EQ(prompts_sent(), (std::vector<std::string>{"p1"}));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0].failure);
    ASSERT_TRUE(outcomes[1].failure);
    try {
        std::rethrow_exception(outcomes[1].failure);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), CANCELLED_TEXT);
    }

    // Cancelled before anything started: nothing is sent.
    service_->clear_requests();
    outcomes = request_batches(three_batches(), cancelled, {});
    EXPECT_TRUE(prompts_sent().empty());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].failure);
}

TEST(BatchFailureReport, NamesEachFailedBatchAndHidesKeys) {
    rules::ApiKeys keys;
    keys.local = "loc-secret";
    const std::string raw = "答え loc-secret";
    FailureReport one = batch_failure_report({{2, "HTTP 500: 内部エラー", raw}}, 3, 3, 2, keys);
    EXPECT_EQ(one.status, "AI分類エラー: 2/3回目: HTTP 500: 内部エラー");
    EXPECT_EQ(one.box,
              "AI分類に失敗しました: 2/3回目: HTTP 500: 内部エラー\n\n生の応答:\n答え ***...\n\n"
              "成功した2/3回分の結果を確認画面に表示します");

    FailureReport cancelled =
        batch_failure_report({{1, "キャンセルされました", ""}}, 4, 1, 0, keys);
    EXPECT_EQ(cancelled.status, "AI分類エラー: 1/4回目: キャンセルされました");
    EXPECT_EQ(cancelled.box,
              "AI分類に失敗しました: 1/4回目: キャンセルされました\n\n生の応答:\n...\n\n"
              "残り3回分は送信していません");

    std::vector<BatchFailure> many;
    for (std::size_t i = 1; i <= 5; ++i) many.push_back({i, "E" + std::to_string(i), ""});
    FailureReport all = batch_failure_report(many, 5, 5, 0, keys);
    EXPECT_EQ(all.status, "AI分類エラー: 1/5回目: E1 (ほか4回分も失敗)");
    EXPECT_EQ(all.box,
              "AI分類に失敗しました: 1/5回目: E1\n\n生の応答:\n...\n\n"
              "AI分類に失敗しました: 2/5回目: E2\n\n生の応答:\n...\n\n"
              "AI分類に失敗しました: 3/5回目: E3\n\n生の応答:\n...\n\n"
              "(ほか2回分の失敗は省略しました)");
}

// The merged answer keeps the keys of every batch, so a review row that shows one
// is still hidden and never appended.
TEST(MergeClassifications, KeepsTheKeysThatRowsMustHide) {
    std::vector<ClassificationOutcome> outcomes(2);
    outcomes[0].classifications.object = nlohmann::ordered_json::parse(R"({"店sk-A":"食費"})");
    outcomes[0].classifications.secrets = {"sk-A"};
    outcomes[1].classifications.object = nlohmann::ordered_json::parse(R"({"店":"雑費"})");
    outcomes[1].classifications.secrets = {"sk-A"};
    Classifications merged = merge_classifications(outcomes);
    EXPECT_EQ(merged.secrets, std::vector<std::string>{"sk-A"});
    ReviewRows rows = build_review_rows(merged);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].shop.find("sk-A"), std::string::npos);
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_TRUE(rows[1].enabled);
}

}  // namespace
}  // namespace moricca::ai
