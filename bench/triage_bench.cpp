// The triage panel's opening on a large store: a 100,000-row statement of 5,000
// distinct unclassified shops, a 5,000-pattern rule book and 1,000,000 classified
// rows in ten other datasets. Printed beside a plain classification of the same
// statement rows and the sheet's redraw of them, all measured in this one run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/moricca.hpp"
#include "rules/classify.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

using namespace moricca;

namespace {

const std::vector<std::string> KATAKANA = {
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス",
    "セ", "ソ", "タ", "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ",
    "ヒ", "フ", "ヘ", "ホ", "マ", "ミ", "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ",
    "リ", "ル", "レ", "ロ", "ワ", "ン", "ー", "ガ", "ド", "ブ", "パ"};

std::string random_word(std::mt19937& random, int min_length, int max_length) {
    std::uniform_int_distribution<int> length(min_length, max_length);
    std::uniform_int_distribution<std::size_t> letter(0, KATAKANA.size() - 1);
    std::string word;
    for (int n = length(random); n > 0; --n) word += KATAKANA[letter(random)];
    return word;
}

// The same word in hiragana: a spelling variant the rule book does not match.
std::string hiragana(std::string_view katakana) {
    std::string out;
    for (std::size_t pos = 0; pos < katakana.size();) {
        char32_t c = text::next_code_point(katakana, pos);
        if (c >= U'\u30A1' && c <= U'\u30F6') c -= 0x60;
        text::append_utf8(out, c);
    }
    return out;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

datasets::Dataset statement(const std::vector<std::string>& shops, int rows, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> shop(0, shops.size() - 1);
    std::uniform_int_distribution<int> amount(100, 20000);
    std::vector<std::vector<std::string>> data;
    data.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        data.push_back({"2024/04/" + std::to_string(i % 28 + 1), shops[shop(random)],
                        std::to_string(amount(random))});
    datasets::Dataset record;
    record.headers = {"日付", "摘要", "お支払金額"};
    record.data = statements::Table(data);
    return record;
}

}  // namespace

int main() {
    std::mt19937 random(7);
    constexpr int PATTERNS = 5000;
    constexpr int ACCOUNTS = 40;
    constexpr int SHOPS = 5000;
    constexpr int ROWS = 100000;
    constexpr int STORE_DATASETS = 10;
    constexpr int STORE_NAMES = 20000;

    std::vector<std::string> patterns;
    std::vector<std::string> blocks(ACCOUNTS);
    for (int i = 0; i < PATTERNS; ++i) {
        patterns.push_back(random_word(random, 4, 9));
        std::string& block = blocks[static_cast<std::size_t>(i % ACCOUNTS)];
        block += (block.empty() ? "" : ":") + patterns.back();
    }
    std::string rule_file;
    for (int a = 0; a < ACCOUNTS; ++a)
        rule_file +=
            "[科目" + std::to_string(a) + "=" + blocks[static_cast<std::size_t>(a)] + "]\n";

    // Classified names of the store: a pattern and a branch.
    std::uniform_int_distribution<int> pick(0, PATTERNS - 1);
    std::vector<std::string> store_names;
    for (int i = 0; i < STORE_NAMES; ++i)
        store_names.push_back(patterns[static_cast<std::size_t>(pick(random))] + " " +
                              random_word(random, 2, 3) + "店");
    // Unclassified shops: hiragana spellings of patterns, chains one letter away from a
    // pattern with a branch, and names nothing knows.
    std::vector<std::string> shops;
    std::uniform_int_distribution<std::size_t> letter(0, KATAKANA.size() - 1);
    for (int i = 0; i < SHOPS; ++i) {
        const std::string& pattern = patterns[static_cast<std::size_t>(pick(random))];
        if (i % 5 == 0) {
            shops.push_back(hiragana(pattern) + " " + random_word(random, 2, 3) + "店");
        } else if (i % 5 <= 2) {
            std::string changed = pattern.substr(0, pattern.size() - 3) + KATAKANA[letter(random)];
            shops.push_back(changed + " " + random_word(random, 2, 3) + "店");
        } else {
            shops.push_back("店舗 " + random_word(random, 6, 12));
        }
    }

    const auto dir = std::filesystem::temp_directory_path() /
                     ("moricca_triage_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    text::write_file_atomic(dir / "kamoku.txt", rule_file);
    std::ostringstream out, err;
    app::Moricca app(dir, app::Console{out, err});
    app.load_definition_files();
    for (int d = 0; d < STORE_DATASETS; ++d)
        app.store_dataset("保存" + std::to_string(d), statement(store_names, ROWS, random));
    app.store_dataset("明細", statement(shops, ROWS, random));

    // Plain classification of the statement's rows, as the AI list and the sheet do it.
    auto start = std::chrono::steady_clock::now();
    const datasets::Dataset& record = *app.state().datasets.find("明細");
    const rules::ShopColumns columns(record.headers, app.state().shop_keywords);
    const rules::Classifier classifier(app.state().kamoku_data);
    std::unordered_map<std::string_view, std::string_view> by_shop;
    std::size_t unclassified_rows = 0;
    for (std::size_t row = 0; row < record.data.row_count(); ++row) {
        const std::string_view shop = columns.shop_name(record.data, row);
        auto [it, added] = by_shop.try_emplace(shop);
        if (added) it->second = classifier.classify(shop);
        if (it->second == rules::UNCLASSIFIED) ++unclassified_rows;
    }
    const double plain = seconds_since(start);

    start = std::chrono::steady_clock::now();
    app.show_dataset("明細");
    const double redraw = seconds_since(start);

    start = std::chrono::steady_clock::now();
    std::shared_ptr<app::TriageSession> session = app.start_triage();
    const double known = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const app::TriageView view = app.triage_view(*session);
    const double first_view = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const app::TriageView again = app.triage_view(*session);
    const double later_view = seconds_since(start);

    std::size_t spelling = 0, similar = 0;
    for (const app::TriageLine& line : view.lines)
        if (line.suggestion)
            ++(line.suggestion->kind == rules::Suggestion::Kind::spelling ? spelling : similar);

    std::printf(
        "statement %d rows, %zu lines (%zu rows unclassified); patterns %d; store %d rows, "
        "%zu known names\n",
        ROWS, view.lines.size(), unclassified_rows, PATTERNS, STORE_DATASETS * ROWS,
        session->known().size());
    std::printf("proposals: %zu by spelling, %zu by similarity, %zu none\n", spelling, similar,
                view.lines.size() - spelling - similar);
    std::printf("plain classification of the statement: %8.1f ms\n", plain * 1000);
    std::printf("sheet redraw of the statement:         %8.1f ms\n", redraw * 1000);
    std::printf("panel opening: known names of store:   %8.1f ms\n", known * 1000);
    std::printf("               lines and proposals:    %8.1f ms\n", first_view * 1000);
    std::printf(
        "               total:                  %8.1f ms  (%.1fx the plain "
        "classification)\n",
        (known + first_view) * 1000, (known + first_view) / plain);
    std::printf("panel refresh after a change:          %8.1f ms\n", later_view * 1000);
    std::filesystem::remove_all(dir);
    return again.lines.size() == view.lines.size() ? 0 : 1;
}
