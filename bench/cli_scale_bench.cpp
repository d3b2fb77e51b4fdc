// How moricca-cli's answers grow with their input, each figure measured in this one
// run through whole processes:
//  - `ai --approve-all` (against the loopback fake service, in one request) and
//    `suggest` over a statement of 2,000 and of 200,000 distinct unclassified shops:
//    the time per shop at 200,000 against the time per shop at 2,000;
//  - `suggest` of 1,000 unclassified shops against a rule book of 1,000,000
//    patterns, beside `show` of the same statement with the same rules.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support.hpp"
#include "support/fake_service.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

using namespace moricca;

namespace {

using bench::random_word;

// Distinct shop names no rule of the small rule book covers.
std::vector<std::string> shop_names(std::size_t count, std::mt19937& random) {
    std::vector<std::string> shops;
    shops.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        shops.push_back("店" + random_word(random, 3, 6) + " " + std::to_string(i));
    return shops;
}

std::filesystem::path write_statement(const testing::TempDir& dir,
                                      const std::vector<std::string>& shops) {
    std::string csv = "日付,摘要,お支払金額\n";
    for (std::size_t i = 0; i < shops.size(); ++i)
        csv += "2024/04/" + std::to_string(i % 28 + 1) + "," + shops[i] + "," +
               std::to_string(100 + i % 9000) + "\n";
    return dir.write("statement.csv", csv);
}

struct Figures {
    double ai = 0;
    double suggest = 0;
};

// One run of each command over `count` shops; seconds per shop.
Figures per_shop(testing::FakeService& service, std::size_t count, std::mt19937& random) {
    testing::TempDir dir;
    const std::vector<std::string> shops = shop_names(count, random);
    const auto csv = write_statement(dir, shops);
    const std::string rules = "[食費=スーパーあおば]\n";
    dir.write("kamoku.txt", rules);
    dir.write("key.txt", "LOCAL_API_BASE=" + service.base() + "/v1\nLOCAL_MODEL=m\n");
    std::string answer = "```json\n{";
    for (std::size_t i = 0; i < shops.size(); ++i)
        answer +=
            (i ? ",\n\"" : "\n\"") + shops[i] + "\": \"" + (i % 2 ? "雑費" : "消耗品費") + "\"";
    answer += "\n}\n```";
    const auto reply = dir.write("reply.json", testing::openai_reply(answer));
    service.reply(testing::FakeReply::from_file(reply));

    const std::string out = (dir / "out.json").string();
    Figures figures;
    const bench::ProcessRun suggest = bench::run_process(
        {MORICCA_CLI, "suggest", csv.string(), "--dir", dir.path().string()}, out);
    figures.suggest = suggest.seconds / static_cast<double>(count);
    const bench::ProcessRun ai =
        bench::run_process({MORICCA_CLI, "ai", csv.string(), "--model", "local", "--batch-size",
                            std::to_string(count), "--approve-all", "--dir", dir.path().string()},
                           out);
    figures.ai = ai.seconds / static_cast<double>(count);
    if (ai.exit_status != 0 || suggest.exit_status != 0)
        std::printf("  (exit status: ai %d, suggest %d)\n", ai.exit_status, suggest.exit_status);
    service.clear_requests();
    return figures;
}

void growth() {
    testing::FakeService service(true);
    std::mt19937 random(23);
    std::printf("ai --approve-all and suggest, time per shop:\n");
    const Figures small = per_shop(service, 2'000, random);
    const Figures large = per_shop(service, 200'000, random);
    std::printf("  %-8s %12s %12s %8s\n", "", "2,000", "200,000", "ratio");
    std::printf("  %-8s %9.1f µs %9.1f µs %7.2fx\n", "ai", small.ai * 1e6, large.ai * 1e6,
                large.ai / small.ai);
    std::printf("  %-8s %9.1f µs %9.1f µs %7.2fx\n", "suggest", small.suggest * 1e6,
                large.suggest * 1e6, large.suggest / small.suggest);
}

void large_rule_book() {
    std::mt19937 random(5);
    constexpr int PATTERNS = 1'000'000;
    constexpr int ACCOUNTS = 40;
    testing::TempDir dir;
    std::vector<std::string> blocks(ACCOUNTS);
    for (int i = 0; i < PATTERNS; ++i) {
        std::string& block = blocks[static_cast<std::size_t>(i % ACCOUNTS)];
        block += (block.empty() ? "" : ":") + random_word(random, 4, 10);
    }
    std::string rule_file;
    for (int a = 0; a < ACCOUNTS; ++a)
        rule_file +=
            "[科目" + std::to_string(a) + "=" + blocks[static_cast<std::size_t>(a)] + "]\n";
    dir.write("kamoku.txt", rule_file);
    const auto csv = write_statement(dir, shop_names(1'000, random));

    const std::string out = (dir / "out.txt").string();
    const bench::ProcessRun show =
        bench::run_process({MORICCA_CLI, "show", csv.string(), "--dir", dir.path().string()}, out);
    const bench::ProcessRun suggest = bench::run_process(
        {MORICCA_CLI, "suggest", csv.string(), "--dir", dir.path().string()}, out);
    std::printf("1,000 shops against %d patterns:\n", PATTERNS);
    std::printf("  show     %7.2f s  %7.0f MiB\n", show.seconds, show.peak_mib);
    std::printf("  suggest  %7.2f s  %7.0f MiB  (%.2fx show)\n", suggest.seconds, suggest.peak_mib,
                suggest.seconds / show.seconds);
}

}  // namespace

int main() {
    growth();
    large_rule_book();
    return 0;
}
