// What opening the year's books costs: ten statements of 2,000 rows each, classified
// by a rule book of 40 accounts, totalled for the year (the accounts of every row,
// dates, amounts, shares and form lines) and made into the view with its CSV bytes.
// Printed beside the classification of the same statements alone, measured in the
// same run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/year_books.hpp"
#include "support.hpp"

using namespace moricca;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    constexpr int STATEMENTS = 10;
    constexpr int ROWS = 2000;
    constexpr int ACCOUNTS = 40;
    std::mt19937 random(7);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "moricca-year-bench";
    std::filesystem::create_directories(dir);
    std::ostringstream out, err;
    app::Moricca app(dir, app::Console{out, err});
    app.load_definition_files();

    std::vector<std::string> shops;
    std::string rules;
    for (int a = 0; a < ACCOUNTS; ++a) {
        const std::string shop = "店舗" + bench::random_word(random, 4, 8);
        shops.push_back(shop);
        rules += "[科目" + std::to_string(a) + "=" + shop + "]\n";
    }
    std::ofstream(dir / "kamoku.txt") << rules;
    std::ofstream(dir / "journal.txt") << "[家事按分]\n科目1 = 60%\n[決算書]\n科目2 = 通信費\n";
    app.load_definition_files();

    std::uniform_int_distribution<int> pick(0, ACCOUNTS - 1), day(1, 28), month(1, 12),
        amount(100, 99999);
    app::YearChoice choice{2024, {}};
    for (int s = 0; s < STATEMENTS; ++s) {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < ROWS; ++r)
            rows.push_back(
                {"2024/" + std::to_string(month(random)) + "/" + std::to_string(day(random)),
                 shops[static_cast<std::size_t>(pick(random))] + " " + std::to_string(r),
                 std::to_string(amount(random)), ""});
        datasets::Dataset record;
        record.headers = {"日付", "摘要", "お支払金額", "お預り金額"};
        record.data = statements::Table(rows);
        record.hash = std::string(31, 'a') + static_cast<char>('a' + s);
        const std::string name = "statement_" + std::to_string(s);
        app.store_dataset(name, std::move(record));
        choice.datasets.push_back(name);
    }

    // Classification alone: every statement's accounts, as the year's books ask them.
    auto start = std::chrono::steady_clock::now();
    std::size_t rows = 0;
    for (const auto& name : choice.datasets) rows += app.accounts_of(name).row_count();
    const double classify = seconds_since(start);

    start = std::chrono::steady_clock::now();
    app::YearBooks books(app);
    const app::YearBooksSetup setup = books.setup();
    auto totals = books.totals(choice);
    const app::YearBooksView view = books.view(*totals);
    const double year = seconds_since(start);

    std::printf("year's books: %d statements x %d rows (%zu rows), %zu lines\n", STATEMENTS, ROWS,
                rows, totals->lines.size());
    std::printf("  classification alone: %.3f s\n", classify);
    std::printf("  setup + totals + view (CSV %zu bytes, %zu datasets offered): %.3f s\n",
                view.csv.size(), setup.datasets.size(), year);
    std::filesystem::remove_all(dir);
    return 0;
}
