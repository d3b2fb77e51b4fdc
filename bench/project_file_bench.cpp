// Saves and reads back a project of one big statement and prints times and peak memory.
// Usage: project_file_bench [rows] [folder] [open]
// With "open" only the reading is measured, of the file a run without it left behind.

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "datasets/project_file.hpp"

namespace {
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak is read from the kernel's own record of this process. Linux gives ru_maxrss in KiB, so
// dividing by 1024 yields MiB. It is a high-water mark that never falls, so a figure printed later
// also covers the steps before it.
long peak_rss_mib() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 1'000'000;
    // Text that does not start with a number leaves rows at its default, because from_chars writes
    // the result only on success.
    if (argc > 1) std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), rows);
    std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    auto path = folder / "project_file_bench.moricca";

    using namespace moricca::datasets;
    // The arguments go by position, so "open" needs a row count and a folder before it. The count
    // is not used here. No statement is built in this process, so the peak belongs to reading.
    if (argc > 3 && std::strcmp(argv[3], "open") == 0) {
        auto size = std::filesystem::file_size(path);
        auto start = Clock::now();
        Store back = read_project_file(path);
        double took = seconds_since(start);
        std::printf("open: %.2f s (%.1f MB/s), %zu rows, peak %ld MiB\n", took,
                    static_cast<double>(size) / 1e6 / took, back.front().second->data.row_count(),
                    peak_rss_mib());
        // The file is gone after one reading, so each "open" run needs a saving run before it.
        std::filesystem::remove(path);
        return 0;
    }
    Store store;
    {
        Dataset d;
        d.headers = {"利用日", "利用店名", "利用者",   "支払区分",
                     "金額",   "手数料",   "支払総額", "備考"};
        d.data.reserve(rows, rows * 8);
        for (std::size_t r = 0; r < rows; ++r) {
            std::string n = std::to_string(r);
            // The views of n are valid only within this iteration.
            std::string_view cells[8] = {
                "2024/01/05", "ｺﾝﾋﾞﾆｴﾝｽｽﾄｱ 新宿店", "本人", "1回払い", n, "0", n, ""};
            d.data.append_row(cells);
        }
        d.created = "2024-01-05T10:11:12.131415";
        d.hash = "0327373b572d993701edf5a51c4e1ef9";
        store.put("明細", std::move(d));
    }
    std::printf("built %zu rows: peak %ld MiB\n", rows, peak_rss_mib());

    auto start = Clock::now();
    write_project_file(path, store);
    auto size = std::filesystem::file_size(path);
    std::printf("save: %.2f s, %.1f MB, peak %ld MiB\n", seconds_since(start),
                static_cast<double>(size) / 1e6, peak_rss_mib());
    std::printf("run again with \"open\" as third argument to measure reading it\n");
}
