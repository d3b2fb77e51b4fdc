// Merges twelve monthly statements of one card into the merged view and prints the
// time beside that of one plain pass reading the same cells.
// Usage: merge_bench [rows per statement]

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datasets/merge.hpp"
#include "statements/huge_pages.hpp"

namespace {
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peak_rss_mib() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

std::size_t bytes_of_text(const moricca::statements::Table& table) {
    std::size_t bytes = 0;
    for (std::size_t r = 0; r < table.row_count(); ++r)
        for (std::size_t c = 0; c < table.cell_count(r); ++c) bytes += table.cell(r, c).size();
    return bytes;
}

// One month's statement: eight columns, two of them with month markers, and every
// tenth row cut short.
moricca::datasets::Dataset statement(int month, std::size_t rows) {
    moricca::datasets::Dataset d;
    std::string m = std::to_string(month);
    d.headers = {"利用日", m + "月 ご利用金額",    "利用店名", "利用者", "支払区分", "手数料",
                 "備考",   "お支払額(" + m + "月)"};
    d.data.reserve(rows, rows * 8);
    for (std::size_t r = 0; r < rows; ++r) {
        std::string n = std::to_string(r);
        std::string_view cells[8] = {"2024/01/05", n, "ｺﾝﾋﾞﾆｴﾝｽｽﾄｱ 新宿店", "本人", "1回払い", "0",
                                     "",           n};
        d.data.append_row(std::span<const std::string_view>(cells, r % 10 == 9 ? 5 : 8));
    }
    d.created = "2024-01-05T10:11:12.131415";
    d.hash = "0327373b572d993701edf5a51c4e1ef9";
    return d;
}
}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 100'000;
    if (argc > 1) std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), rows);

    using namespace moricca::datasets;
    using namespace moricca::statements;
    Store store;
    std::vector<std::string> names;
    for (int month = 1; month <= 12; ++month) {
        names.push_back("card_2024-" + std::to_string(month));
        store.put(names.back(), statement(month, rows));
    }
    std::printf("built 12 x %zu rows: peak %ld MiB\n", rows, peak_rss_mib());

    auto start = Clock::now();
    std::size_t bytes = 0;
    std::size_t cells = 0;
    for (const auto& name : names) {
        const Table& data = store.find(name)->data;
        for (std::size_t r = 0; r < data.row_count(); ++r)
            for (std::size_t c = 0; c < data.cell_count(r); ++c) {
                std::string_view cell = data.cell(r, c);
                bytes += cell.size() + (cell.empty() ? 0 : static_cast<unsigned char>(cell[0]));
                ++cells;
            }
    }
    double pass = seconds_since(start);

    start = Clock::now();
    std::optional<Dataset> merged = merge_datasets(store, names, "2024-06-01T00:00:00");
    double merge = seconds_since(start);

    // The merged view is new memory; on a virtual machine the first touch of fresh
    // pages can cost more than the copying. Filling a fresh buffer of the same size,
    // advised for huge pages as the view's table is, while the view still holds its
    // own memory, shows that floor in this run.
    std::size_t out_cells = merged->data.row_count() * merged->headers.size();
    std::size_t out_bytes = out_cells * sizeof(Table::Cell) + bytes_of_text(merged->data);
    start = Clock::now();
    auto fresh = std::make_unique_for_overwrite<char[]>(out_bytes);
    advise_huge_pages(fresh.get(), out_bytes);
    std::memset(fresh.get(), 1, out_bytes);
    double touch = seconds_since(start);

    std::printf("plain pass over %zu cells: %.3f s (checksum %zu)\n", cells, pass, bytes);
    std::printf("filling %.0f MB of fresh memory: %.3f s (checksum %d)\n",
                static_cast<double>(out_bytes) / 1e6, touch, fresh[out_bytes / 2]);
    std::printf("merge into %zu rows x %zu columns: %.3f s (%.1f x the plain pass), peak %ld MiB\n",
                merged->data.row_count(), merged->headers.size(), merge, merge / pass,
                peak_rss_mib());
}
