// A heading click on a sheet of 1,000,000 rows through the application object, as
// the window runs it: the row order, rearranging the stored rows, and the redraw
// that follows (every row classified again). Each figure beside the others from the
// same run, so the redraw's share of a click can be read off directly.
//
//   sheet_sort_bench [--rows N]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/moricca.hpp"
#include "datasets/row_order.hpp"
#include "support.hpp"

using namespace moricca;
using bench::best_of_three;
using bench::Timing;
using datasets::SortDirection;

namespace {

// Sixteen stems mix kanji, kana, half-width katakana, full-width Latin and plain Latin in both
// cases, so the sort and the classification meet several kinds of text.
const std::vector<std::string> SHOP_STEMS = {
    "スーパーあおば", "カフェ・ミモザ", "みどり薬局",   "ひかり通信 月額料金",
    "東西電力",       "AMAZON.CO.JP",   "ＡＭＡＺＯＮ", "Mobile Pay",
    "ｾﾌﾞﾝｲﾚﾌﾞﾝ",      "STARBUCKS",      "ローソン",     "Ｅｎｅｏｓ",
    "book store",     "ＪＲ東日本",     "NETFLIX.COM",  "さくら交通 ICチャージ",
};

// A rule file of 40 accounts with 25 patterns each, some of which match the shops.
std::string rule_file() {
    std::string text;
    for (int account = 0; account < 40; ++account) {
        text += "[科目" + std::to_string(account) + "=";
        for (int p = 0; p < 25; ++p) text += "店" + std::to_string(account * 25 + p) + ":";
        // The last pattern of an account has the form of a generated shop name: stem, space,
        // number. Account 1 lists 店25 to 店49 and then "カフェ・ミモザ 1". The stems wrap around after
        // sixteen, so account 16 starts again with the first.
        text += SHOP_STEMS[static_cast<std::size_t>(account) % SHOP_STEMS.size()] + " " +
                std::to_string(account) + "]\n";
    }
    return text;
}

datasets::Dataset statement(std::size_t rows) {
    // The fixed seed repeats the same number sequence in every run, so timings of two builds with
    // one standard library compare the same rows.
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> stem(0, SHOP_STEMS.size() - 1);
    std::uniform_int_distribution<int> branch(1, 400);
    std::uniform_int_distribution<int> yen(1, 300'000);
    std::uniform_int_distribution<int> percent(0, 99);
    datasets::Dataset record;
    record.headers = {"利用日", "ご利用店名", "ご利用金額", "備考"};
    record.data.reserve(rows, rows * 4);
    std::vector<std::string> cells(4);
    for (std::size_t r = 0; r < rows; ++r) {
        cells[0] = "2024/" + std::to_string(1 + r % 12) + "/" + std::to_string(1 + r % 28);
        cells[1] = SHOP_STEMS[stem(random)] + " " + std::to_string(branch(random));
        std::string amount = std::to_string(yen(random));
        // Commas go in from the right, which keeps the positions still to come valid: "300000" has
        // i = 6, gets its comma at 3 and stops, giving "300,000".
        for (std::size_t i = amount.size(); i > 3; i -= 3) amount.insert(i - 3, ",");
        const int p = percent(random);
        // About 3 % of the amounts are empty, 12 % negative and the rest plain.
        cells[2] = p < 3 ? "" : p < 15 ? "-" + amount : amount;
        cells[3] = "Memo " + std::to_string(random());
        record.data.append_row(cells);
    }
    record.hash = "0";
    return record;
}

void print(const char* what, Timing t) {
    std::printf("  %-44s %8.1f %8.1f\n", what, t.cpu * 1000, t.wall * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 1'000'000;
    // The bound i + 1 < argc means a trailing --rows without a value is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::strtoul(argv[i + 1], nullptr, 10);

    const auto dir = std::filesystem::temp_directory_path() / "moricca-sheet-sort-bench";
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load_kamoku_file runs.
    std::ofstream(dir / "kamoku.txt") << rule_file();

    // Both console streams write into this string, so messages of the application do not mix with
    // the printed figures.
    std::ostringstream console;
    app::Moricca moricca(dir, app::Console{console, console});
    moricca.load_kamoku_file();
    moricca.store_dataset("bench", statement(rows));
    moricca.show_dataset("bench");
    std::printf(
        "rows %zu, %zu classified; milliseconds, fastest of three runs, "
        "processor time / wall clock\n",
        moricca.sheet().row_count(), moricca.sheet().classified);

    const datasets::Dataset& record = *moricca.state().datasets.find("bench");
    struct Column {
        const char* name;
        int display_index;
    };
    // Display index 0 is the account column, which has no stored cells, and the data columns
    // follow it. Display index 3 is therefore data column 2, the amount. For index 0 the two
    // measurements on stored cells are skipped.
    for (Column column : {Column{"amount column", 3}, Column{"shop column", 2},
                          Column{"account column (classified)", 0}}) {
        std::printf("%s\n", column.name);
        if (column.display_index > 0) {
            const auto data_column = static_cast<std::size_t>(column.display_index - 1);
            // The size check aborts on an incomplete order and also puts the result to use.
            print("row order alone", best_of_three([&] {
                      if (datasets::cell_sort_order(record.data, data_column,
                                                    SortDirection::ascending)
                              .size() != rows)
                          std::abort();
                  }));
            // Rearranging works on a copy, so this measurement leaves the application's own rows
            // where they are.
            statements::Table copy = record.data;
            const auto order =
                datasets::cell_sort_order(copy, data_column, SortDirection::descending);
            // The order is computed once, outside the timing. Each of the three runs applies it to
            // the rows as the previous run left them; the result is not sorted after the first,
            // but every run carries out the same permutation.
            print("rearranging the rows alone", best_of_three([&] { copy.reorder_rows(order); }));
        }
        // Each click alternates the direction, so every run really moves the rows.
        print("heading click (order, rearrange, redraw)",
              best_of_three([&] { moricca.sort_rows(column.display_index); }));
        // No sorting happens here, so the click's figure less this one is roughly the cost of
        // ordering and rearranging.
        print("redraw alone, right after the click",
              best_of_three([&] { moricca.render_table(); }));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
