// moricca-cli ai --approve-all with answers that do not fit the request: only the
// pairs the review would show ticked reach the rule file; the rest are listed.
#include <gtest/gtest.h>

#include "support/fake_service.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

namespace moricca::app {
namespace {

using testing::FakeReply;
using testing::FakeService;
using testing::openai_reply;
using testing::slurp;
using testing::TempDir;

const std::string RULES = "# Moricca 科目定義ファイル\r\n[食費=スーパーあおば]\r\n";
const std::string LOCAL_KEY = "local-key-7d1e9a0b";
// Asked about: レストラン 風月庵, 居酒屋 たぬき亭, ABC ONLINE SERVICE.
const std::string STATEMENT =
    "利用日,ご利用店名,ご利用金額\n"
    "2025/04/01,スーパーあおば 北口店,1200\n"
    "2025/04/02,レストラン 風月庵,3400\n"
    "2025/04/03,居酒屋 たぬき亭,4100\n"
    "2025/04/05,ABC ONLINE SERVICE,990\n";

class AiAnswersCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = std::make_unique<FakeService>(true); }
    static void TearDownTestSuite() { service_.reset(); }

    testing::CliResult run(const TempDir& dir, const std::string& answer,
                           std::vector<std::string> options) {
        dir.write("kamoku.txt", RULES);
        dir.write("key.txt", "LOCAL_API_BASE=" + service_->base() +
                                 "/v1\nLOCAL_MODEL=m\nLOCAL_API_KEY=" + LOCAL_KEY + "\n");
        const auto statement = dir.write("card.csv", STATEMENT);
        service_->reply(FakeReply(openai_reply(answer)));
        std::vector<std::string> args = {"ai", statement.string(), "--model", "local"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--dir", dir.path().string()});
        return testing::run_cli(args);
    }

    static std::unique_ptr<FakeService> service_;
};
std::unique_ptr<FakeService> AiAnswersCli::service_;

// What an append after the comment line holds, or "" when the file is unchanged.
std::string appended_blocks(const std::string& file) {
    if (file == RULES) return "";
    const std::size_t comment = file.find(") ---\r\n");
    return comment == std::string::npos ? "(broken) " + file : file.substr(comment + 7);
}

TEST_F(AiAnswersCli, OnlyPairsThatFitTheRequestAreApproved) {
    struct Case {
        const char* what;
        std::string answer;
        std::vector<std::string> options;
        std::string appended;
        std::vector<std::string> listed;
        int exit_code;
    };
    const std::vector<std::string> approve_all = {"--approve-all"};
    const std::vector<std::string> with_new = {"--approve-all", "--approve-new-accounts"};
    const Case cases[] = {
        {"a shop that was not asked about",
         R"({"注入店舗": "雑費", "居酒屋 たぬき亭": "接待交際費"})",
         approve_all,
         "[接待交際費=居酒屋 たぬき亭]\r\n",
         {"  注入店舗 → 雑費 (依頼していない店舗)"},
         0},
        {"an account nobody knows",
         R"({"レストラン 風月庵": "架空科目", "ABC ONLINE SERVICE": "雑費"})",
         approve_all,
         "[雑費=ABC ONLINE SERVICE]\r\n",
         {"  レストラン 風月庵 → 架空科目 (新しい科目)"},
         0},
        {"an account nobody knows, taken on request",
         R"({"レストラン 風月庵": "架空科目", "注入店舗": "新科目"})",
         with_new,
         "[架空科目=レストラン 風月庵]\r\n",
         {"  注入店舗 → 新科目 (依頼していない店舗、新しい科目)"},
         0},
        {"answers left unclassified",
         R"({"レストラン 風月庵": "未分類", "居酒屋 たぬき亭": ""})",
         approve_all,
         "",
         {"  レストラン 風月庵 → 未分類 (未分類のまま)",
          "  居酒屋 たぬき亭 →  (追加されません: 未分類のまま)"},
         1},
        {"a shop answered twice: the later answer, once",
         R"({"居酒屋 たぬき亭": "雑費", "居酒屋 たぬき亭": "接待交際費"})",
         approve_all,
         "[接待交際費=居酒屋 たぬき亭]\r\n",
         {},
         0},
        {"the key as a shop",
         R"({")" + LOCAL_KEY + R"(": "雑費", "ABC ONLINE SERVICE": "雑費"})",
         approve_all,
         "[雑費=ABC ONLINE SERVICE]\r\n",
         {"  *** → 雑費 (追加されません: APIキーが含まれています)"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        testing::CliResult result = run(dir, c.answer, c.options);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        const std::string file = slurp(dir / "kamoku.txt");
        EXPECT_EQ(appended_blocks(file), c.appended);
        for (const std::string& line : c.listed)
            EXPECT_NE(result.err.find("\n" + line + "\n"), std::string::npos) << result.err;
        if (!c.listed.empty()) {
            EXPECT_NE(
                result.err.find("承認しなかった組: " + std::to_string(c.listed.size()) + "件\n"),
                std::string::npos)
                << result.err;
        }
        for (const std::string& text : {result.out, result.err, file})
            EXPECT_EQ(text.find(LOCAL_KEY), std::string::npos);
        // The command line declines nothing on the user's behalf.
        EXPECT_FALSE(std::filesystem::exists(dir / "declined_shops.txt"));
    }
}

TEST_F(AiAnswersCli, NewAccountsOptionNeedsApproveAll) {
    TempDir dir;
    testing::CliResult result = run(dir, "{}", {"--approve-new-accounts"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);
}

// Shops declined in the window are not approved by the command line either, and
// --forget-declined empties the list, alone or before a request.
TEST_F(AiAnswersCli, DeclinedShopsStayOutUntilForgotten) {
    TempDir dir;
    dir.write("declined_shops.txt", "2026-12-01\tgpt-5-nano\t接待交際費\t居酒屋 たぬき亭\n");
    const std::string answer = R"({"居酒屋 たぬき亭": "接待交際費"})";
    testing::CliResult declined = run(dir, answer, {"--approve-all"});
    EXPECT_EQ(declined.exit_code, 1) << declined.err;
    EXPECT_NE(declined.err.find("  居酒屋 たぬき亭 → 接待交際費 (前回見送り)\n"), std::string::npos)
        << declined.err;
    EXPECT_EQ(slurp(dir / "kamoku.txt"), RULES);

    testing::CliResult forgotten =
        testing::run_cli({"ai", "--forget-declined", "--dir", dir.path().string()});
    EXPECT_EQ(forgotten.exit_code, 0) << forgotten.err;
    EXPECT_NE(forgotten.err.find("見送った店舗の記録を消去しました (1件)"), std::string::npos)
        << forgotten.err;

    dir.write("declined_shops.txt", "2026-12-01\tgpt-5-nano\t接待交際費\t居酒屋 たぬき亭\n");
    testing::CliResult approved = run(dir, answer, {"--approve-all", "--forget-declined"});
    EXPECT_EQ(approved.exit_code, 0) << approved.err;
    EXPECT_EQ(appended_blocks(slurp(dir / "kamoku.txt")), "[接待交際費=居酒屋 たぬき亭]\r\n");
}

}  // namespace
}  // namespace moricca::app
