// Column sort speed on 1,000,000 rows: the row order for a text column, an amount
// column and an account column, each beside one plain pass over the same cells (the
// floor any sort must pay to look at its keys), plus rearranging the table.
//
//   sort_bench [--rows N]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datasets/row_order.hpp"
#include "statements/table.hpp"
#include "support.hpp"

using namespace moricca;
using bench::best_of_three;
using bench::Timing;
using datasets::SortDirection;

namespace {

// Shop names as statements carry them: Japanese names, upper-case Latin, full-width
// Latin (lower-cased through ICU) and mixed case, each with a branch suffix.
const std::vector<std::string> SHOP_STEMS = {
    "スーパーあおば", "カフェ・ミモザ", "みどり薬局",   "ひかり通信 月額料金",
    "東西電力",       "AMAZON.CO.JP",   "ＡＭＡＺＯＮ", "Mobile Pay",
    "ｾﾌﾞﾝｲﾚﾌﾞﾝ",      "STARBUCKS",      "ローソン",     "Ｅｎｅｏｓ",
    "book store",     "ＪＲ東日本",     "NETFLIX.COM",  "さくら交通 ICチャージ",
};

std::size_t sink = 0;  // keeps the plain passes from being optimised away

// One pass over the cells of a column, touching each cell's bytes once.
void plain_pass(const statements::Table& table, std::size_t column) {
    // The sum stays local and reaches the global sink once at the end, so the loop does not have
    // to write to shared memory for each byte.
    std::size_t sum = 0;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        const std::string_view cell = table.cell_or_empty(r, column);
        for (char c : cell) sum += static_cast<unsigned char>(c);
    }
    sink += sum;
}

// Each timing fills two columns, processor time and then wall clock, turned from seconds into
// milliseconds.
void print(const char* what, Timing pass, Timing ascending, Timing descending) {
    std::printf("%-30s %8.1f %8.1f   %8.1f %8.1f   %8.1f %8.1f\n", what, pass.cpu * 1000,
                pass.wall * 1000, ascending.cpu * 1000, ascending.wall * 1000,
                descending.cpu * 1000, descending.wall * 1000);
}

// Unlike assert, this check stays active when NDEBUG is defined. It also makes use of each sort's
// result.
void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 1'000'000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::strtoul(argv[i + 1], nullptr, 10);

    // With a fixed seed the generated table is the same in every run of one build, so figures can
    // be compared between runs.
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> stem(0, SHOP_STEMS.size() - 1);
    std::uniform_int_distribution<int> branch(1, 400);
    std::uniform_int_distribution<int> yen(1, 300'000);
    std::uniform_int_distribution<int> percent(0, 99);

    // Columns: date, shop (5,000-odd distinct names), amount ("1,234", some negative
    // or with decimals, some empty or dashes), memo (every text distinct).
    statements::Table table;
    table.reserve(rows, rows * 4);
    std::vector<std::string> cells(4);
    for (std::size_t r = 0; r < rows; ++r) {
        cells[0] = "2024/" + std::to_string(1 + r % 12) + "/" + std::to_string(1 + r % 28);
        // One draw decides both the shop and the amount, so the special cases overlap: with p = 1
        // both cells are empty, with p = 2 only the amount is.
        const int p = percent(random);
        cells[1] = p < 2 ? "" : SHOP_STEMS[stem(random)] + " " + std::to_string(branch(random));
        std::string amount = std::to_string(yen(random));
        // Commas are inserted from the right so that earlier positions do not shift: "12345" has i
        // = 5, gets its comma at 2 and becomes "12,345".
        for (std::size_t i = amount.size(); i > 3; i -= 3) amount.insert(i - 3, ",");
        // The shares are about 3 % empty, 2 % dashes, 10 % negative, 5 % with a decimal and 80 %
        // plain. For example, p = 17 turns "12,345" into "12,345.5".
        cells[2] = p < 3    ? ""
                   : p < 5  ? "---"
                   : p < 15 ? "-" + amount
                   : p < 20 ? amount + ".5"
                            : amount;
        cells[3] = "Memo " + std::to_string(random());
        table.append_row(cells);
    }

    std::vector<std::string> account_texts;
    for (int i = 0; i < 49; ++i) account_texts.push_back("科目" + std::to_string(i));
    account_texts.push_back("未分類");
    // These views point into account_texts, so that vector must stay unchanged and alive while
    // accounts is in use.
    std::vector<std::string_view> accounts(account_texts.begin(), account_texts.end());
    std::vector<std::uint32_t> row_accounts(rows);
    // Both bounds are inclusive and must match the 50 texts above: ids 0 to 48 are the numbered
    // accounts and 49 is 未分類.
    std::uniform_int_distribution<std::uint32_t> account(0, 49);
    for (auto& id : row_accounts) id = account(random);

    std::printf("rows %zu; milliseconds, fastest of three runs, processor time / wall clock\n",
                rows);
    std::printf("%-30s %17s   %17s   %17s\n", "", "plain pass", "sort ascending",
                "sort descending");
    // The plain pass and both sorts read the same column of the unchanged table, so the three
    // figures of a line can be compared directly. Each sort must return one entry per row, or the
    // program aborts.
    const auto cell_sorts = [&](const char* what, std::size_t column) {
        const Timing pass = best_of_three([&] { plain_pass(table, column); });
        const Timing up = best_of_three([&] {
            check(datasets::cell_sort_order(table, column, SortDirection::ascending).size() ==
                  rows);
        });
        const Timing down = best_of_three([&] {
            check(datasets::cell_sort_order(table, column, SortDirection::descending).size() ==
                  rows);
        });
        print(what, pass, up, down);
    };
    cell_sorts("text column (shop names)", 1);
    cell_sorts("amount column", 2);
    cell_sorts("text column (all distinct)", 3);

    // This floor looks up one text size per row through its id; the bytes of the account texts are
    // not read.
    const Timing account_pass = best_of_three([&] {
        for (std::uint32_t id : row_accounts) sink += accounts[id].size();
    });
    const Timing account_up = best_of_three([&] {
        check(
            datasets::account_sort_order(row_accounts, accounts, SortDirection::ascending).size() ==
            rows);
    });
    const Timing account_down = best_of_three([&] {
        check(datasets::account_sort_order(row_accounts, accounts, SortDirection::descending)
                  .size() == rows);
    });
    print("account column (50 accounts)", account_pass, account_up, account_down);

    // The same accounts are laid out as one view per row, so the second overload gets only texts
    // and no ids to tell it which rows share an account.
    std::vector<std::string_view> row_texts;
    row_texts.reserve(rows);
    for (std::uint32_t id : row_accounts) row_texts.push_back(accounts[id]);
    const Timing texts_pass = best_of_three([&] {
        for (std::string_view text : row_texts) sink += text.size();
    });
    // Both overloads must give the identical order, including the order of rows with equal
    // accounts. The timed body runs both and compares them, so this figure covers two sorts, while
    // the descending one covers a single sort.
    const Timing texts_up = best_of_three([&] {
        check(datasets::account_sort_order(row_texts, SortDirection::ascending) ==
              datasets::account_sort_order(row_accounts, accounts, SortDirection::ascending));
    });
    const Timing texts_down = best_of_three([&] {
        check(datasets::account_sort_order(row_texts, SortDirection::descending).size() == rows);
    });
    print("accounts given as row texts", texts_pass, texts_up, texts_down);

    // The order is computed before the timing starts, so only its application to the rows is
    // measured below.
    const auto order = datasets::cell_sort_order(table, 2, SortDirection::ascending);
    // Copying alone is timed as a baseline, because every rearranging run below needs a fresh copy
    // to start from the original row order. Subtracting it leaves the cost of reorder_rows: 100 ms
    // with the copy and 40 ms for the copy alone would print 60.
    const Timing copy = best_of_three([&] {
        statements::Table copy = table;
        sink += copy.row_count();
    });
    const Timing rearrange = best_of_three([&] {
        statements::Table copy = table;
        copy.reorder_rows(order);
        sink += copy.row_count();
    });
    std::printf("rearranging the rows (less a copy of the table): %.1f / %.1f\n",
                (rearrange.cpu - copy.cpu) * 1000, (rearrange.wall - copy.wall) * 1000);
    // Printing the sink makes its value part of the program's output, so the passes that feed it
    // have to be carried out.
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
