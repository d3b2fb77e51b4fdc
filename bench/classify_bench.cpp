// Classification speed: the plain linear scan over every row against the indexed
// classifier as a redraw uses it (build the index, classify each distinct shop once).
// 100,000 rows of about 5,000 distinct shops against 5,000 patterns.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/classify.hpp"
#include "support.hpp"

using namespace moricca;

namespace {

using bench::random_word;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    std::mt19937 random(42);
    constexpr int PATTERNS = 5000;
    constexpr int ACCOUNTS = 40;
    constexpr int SHOPS = 5000;
    constexpr int ROWS = 100000;

    rules::RuleSet rule_set;
    std::vector<std::string> patterns;
    for (int i = 0; i < PATTERNS; ++i) {
        patterns.push_back(random_word(random, 4, 9));
        rule_set["科目" + std::to_string(i % ACCOUNTS)].push_back(patterns.back());
    }
    // Half the shops carry a pattern with a branch suffix (classified), the rest are
    // names no pattern covers, which the plain scan must test against every pattern.
    std::vector<std::string> shops;
    std::uniform_int_distribution<int> pick(0, PATTERNS - 1);
    for (int i = 0; i < SHOPS; ++i) {
        if (i % 2 == 0)
            shops.push_back(patterns[pick(random)] + " " + random_word(random, 2, 4) + "店");
        else
            shops.push_back("店舗 " + random_word(random, 6, 12));
    }
    std::vector<std::string_view> rows;
    std::uniform_int_distribution<int> shop(0, SHOPS - 1);
    for (int i = 0; i < ROWS; ++i) rows.push_back(shops[shop(random)]);

    auto start = std::chrono::steady_clock::now();
    std::size_t plain_classified = 0;
    for (std::string_view name : rows)
        if (rules::classify_shop(rule_set, name) != rules::UNCLASSIFIED) ++plain_classified;
    const double plain = seconds_since(start);

    start = std::chrono::steady_clock::now();
    rules::Classifier classifier(rule_set);
    std::unordered_map<std::string_view, std::string_view> by_shop;
    std::size_t fast_classified = 0;
    for (std::string_view name : rows) {
        auto [it, added] = by_shop.try_emplace(name);
        if (added) it->second = classifier.classify(name);
        if (it->second != rules::UNCLASSIFIED) ++fast_classified;
    }
    const double fast = seconds_since(start);

    std::printf("rows %d, distinct shops %zu, patterns %d, accounts %d\n", ROWS, by_shop.size(),
                PATTERNS, ACCOUNTS);
    std::printf("classified rows: plain %zu, fast %zu%s\n", plain_classified, fast_classified,
                plain_classified == fast_classified ? "" : "  MISMATCH");
    std::printf("plain scan over every row:         %9.1f ms\n", plain * 1000);
    std::printf("fast path (build + distinct shops): %9.1f ms\n", fast * 1000);
    std::printf("ratio: %.0fx\n", plain / fast);
    return plain_classified == fast_classified ? 0 : 1;
}
