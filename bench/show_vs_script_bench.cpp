// `moricca-cli show` against the short Python script a user would write for the same
// job (naive.py --memo), on a generated CP932 card statement of a million rows and a
// rule file of 5,000 patterns; both run as whole processes, in turn, and the medians,
// their ratio and the peak memory are printed. Then the show of a small statement,
// and what the window does with the big one (import and first sheet, a redraw,
// saving and opening it as a project), measured in a child process of this program.
//
//   show_vs_script_bench [--rows N] [--patterns P] [--pairs K] [--data DIR]
//                        [--scripts DIR] [--before DIR]
//
// --data keeps the generated files in DIR (and reuses them when they are there);
// otherwise they go to a temporary folder that is removed at the end. --scripts is the
// folder of gen.py and naive.py (found by looking upward from the source folder for
// shared/bench). --before names a folder holding moricca-cli and this benchmark from
// an earlier build: they then run in turn with the current ones, so both sides of a
// change are measured in one run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/moricca.hpp"
#include "support.hpp"

using namespace moricca;
namespace fs = std::filesystem;

namespace {

struct Options {
    long rows = 1'000'000;
    long small_rows = 300;
    long patterns = 5'000;
    int pairs = 3;
    fs::path data;
    fs::path scripts;
    fs::path before;
};

fs::path find_scripts() {
    for (fs::path dir = fs::path(MORICCA_SOURCE_DIR); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "shared/bench/gen.py")) return dir / "shared/bench";
        if (dir == dir.parent_path()) break;
    }
    return {};
}

// Bytes of `path` and how many of them are the given byte, read in small pieces so
// that this process stays small (its children start from its peak memory).
std::pair<std::size_t, std::size_t> size_and_count(const fs::path& path, char byte) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    std::size_t size = 0;
    std::size_t count = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto n = static_cast<std::size_t>(in.gcount());
        size += n;
        count += static_cast<std::size_t>(std::count(buffer.begin(), buffer.begin() + n, byte));
    }
    return {size, count};
}

// The window's steps over one statement in this process; prints the seconds of each
// and the peak memory on one line.
int window_steps(const fs::path& statement, const fs::path& rule_dir, const fs::path& project) {
    std::ostringstream console;
    app::Moricca app(rule_dir, app::Console{console, console});
    app.load_definition_files();
    auto start = bench::Clock::now();
    app::Result<app::StatementImport> read = app.read_statement(statement);
    if (!read || !app.add_statement(std::move(*read), false).ok) return 1;
    double import_seconds = bench::seconds_since(start);
    start = bench::Clock::now();
    app.render_table();
    double redraw_seconds = bench::seconds_since(start);
    start = bench::Clock::now();
    if (!app._save_project_to_file(project).ok) return 1;
    double save_seconds = bench::seconds_since(start);
    start = bench::Clock::now();
    if (!app.open_project_file(project).ok) return 1;
    double open_seconds = bench::seconds_since(start);
    std::printf("%f %f %f %f %f %zu\n", import_seconds, redraw_seconds, save_seconds, open_seconds,
                bench::peak_rss_mib(), app.sheet().row_count());
    fs::remove(project);
    return 0;
}

struct Series {
    explicit Series(std::string series_name) : name(std::move(series_name)) {}
    std::string name;
    std::vector<double> seconds;
    std::vector<double> peaks;
    void add(const bench::ProcessRun& run) {
        seconds.push_back(run.seconds);
        peaks.push_back(run.peak_mib);
    }
    void print() const {
        std::printf("  %-24s median %7.3f s  (", name.c_str(), bench::median(seconds));
        for (double s : seconds) std::printf(" %.3f", s);
        std::printf(" )  peak median %6.1f MiB\n", bench::median(peaks));
    }
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--rows" && has_value)
            options.rows = std::atol(argv[++i]);
        else if (arg == "--patterns" && has_value)
            options.patterns = std::atol(argv[++i]);
        else if (arg == "--pairs" && has_value)
            options.pairs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--data" && has_value)
            options.data = argv[++i];
        else if (arg == "--scripts" && has_value)
            options.scripts = argv[++i];
        else if (arg == "--before" && has_value)
            options.before = argv[++i];
        else
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--window")
        return window_steps(argv[2], argv[3], argv[4]);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: show_vs_script_bench [--rows N] [--patterns P] [--pairs K] "
                     "[--data DIR] [--scripts DIR] [--before DIR]\n");
        return 2;
    }
    if (options.scripts.empty()) options.scripts = find_scripts();
    if (!fs::exists(options.scripts / "gen.py") || !fs::exists(options.scripts / "naive.py")) {
        std::fprintf(stderr, "gen.py and naive.py not found; give --scripts DIR\n");
        return 2;
    }
    const bool keep = !options.data.empty();
    fs::path dir =
        keep ? options.data
             : fs::temp_directory_path() / ("moricca-show-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    const std::string rows = std::to_string(options.rows);
    const std::string small = std::to_string(options.small_rows);
    const std::string patterns = std::to_string(options.patterns);
    const fs::path big = dir / ("statement-N" + rows + ".cp932.csv");
    const fs::path little = dir / ("statement-N" + small + ".cp932.csv");
    const fs::path rule_file = dir / ("kamoku-P" + patterns + ".txt");
    if (!fs::exists(big) || !fs::exists(little) || !fs::exists(rule_file)) {
        auto run =
            bench::run_process({"python3", (options.scripts / "gen.py").string(), "--out",
                                dir.string(), "--rows", rows, small, "--patterns", patterns});
        if (run.exit_status != 0) {
            std::fprintf(stderr, "gen.py failed\n");
            return 1;
        }
        std::printf("generated in %.1f s\n", run.seconds);
    }
    // The program reads its rule file as kamoku.txt from its folder.
    const fs::path rule_dir = dir / ("rules-P" + patterns);
    fs::create_directories(rule_dir);
    fs::copy_file(rule_file, rule_dir / "kamoku.txt", fs::copy_options::overwrite_existing);

    auto [utf8_bytes, carriage_returns] =
        size_and_count(dir / ("statement-N" + rows + ".utf8.csv"), '\r');
    const double decoded_mib = static_cast<double>(utf8_bytes - carriage_returns) / (1 << 20);
    std::printf("statement: %s rows, %.1f MiB as CP932, %.1f MiB decoded; %s patterns\n",
                rows.c_str(), static_cast<double>(fs::file_size(big)) / (1 << 20), decoded_mib,
                patterns.c_str());

    const std::string cli = MORICCA_CLI;
    const fs::path out = dir / "out.csv";
    auto show = [&](const std::string& program, const fs::path& statement) {
        return bench::run_process({program, "show", statement.string(), "--dir", rule_dir.string()},
                                  out.string());
    };
    auto lines_written = [&] { return size_and_count(out, '\n').second; };

    // --- the big statement: show against the script, in turn ------------------------
    Series current{"moricca-cli show"};
    Series earlier{"moricca-cli show (before)"};
    Series script{"naive.py --memo"};
    std::size_t show_lines = 0;
    std::size_t script_lines = 0;
    for (int pair = 0; pair < options.pairs; ++pair) {
        if (!options.before.empty())
            earlier.add(show((options.before / "moricca-cli").string(), big));
        current.add(show(cli, big));
        show_lines = lines_written();
        script.add(bench::run_process({"python3", (options.scripts / "naive.py").string(), "--memo",
                                       big.string(), rule_file.string()},
                                      out.string()));
        script_lines = lines_written();
    }
    std::printf("big statement (%d pairs; output lines: show %zu, script %zu):\n", options.pairs,
                show_lines, script_lines);
    current.print();
    if (!options.before.empty()) earlier.print();
    script.print();
    const double show_median = bench::median(current.seconds);
    std::printf("  script / show: %.1fx", bench::median(script.seconds) / show_median);
    if (!options.before.empty())
        std::printf("   before / now: %.2fx (script / show before: %.1fx)",
                    bench::median(earlier.seconds) / show_median,
                    bench::median(script.seconds) / bench::median(earlier.seconds));
    std::printf("\n  show peak / decoded text: %.2f", bench::median(current.peaks) / decoded_mib);
    if (!options.before.empty())
        std::printf("   (before: %.2f)", bench::median(earlier.peaks) / decoded_mib);
    std::printf("\n");

    // --- a small statement must not get slower ----------------------------------------
    Series small_current{"moricca-cli show"};
    Series small_earlier{"moricca-cli show (before)"};
    for (int run = 0; run < 5; ++run) {
        if (!options.before.empty())
            small_earlier.add(show((options.before / "moricca-cli").string(), little));
        small_current.add(show(cli, little));
    }
    std::printf("small statement (%s rows):\n", small.c_str());
    small_current.print();
    if (!options.before.empty()) small_earlier.print();

    // --- the window's steps, each in a child process -----------------------------------
    struct WindowSeries {
        explicit WindowSeries(std::string series_name) : name(std::move(series_name)) {}
        std::string name;
        std::vector<double> figures[5];
        bool failed = false;
    };
    auto window = [&](const std::string& program, WindowSeries& series) {
        auto run = bench::run_process({program, "--window", big.string(), rule_dir.string(),
                                       (dir / "bench.moricca").string()});
        std::istringstream in(run.output);
        double values[5];
        std::size_t shown_rows = 0;
        for (double& v : values) in >> v;
        in >> shown_rows;
        if (run.exit_status != 0 || !in) {
            series.failed = true;
            return;
        }
        for (int i = 0; i < 5; ++i) series.figures[i].push_back(values[i]);
    };
    WindowSeries window_current{"now"};
    WindowSeries window_earlier{"before"};
    const std::string self = fs::canonical("/proc/self/exe").string();
    for (int pair = 0; pair < options.pairs; ++pair) {
        if (!options.before.empty())
            window((options.before / "show_vs_script_bench").string(), window_earlier);
        window(self, window_current);
    }
    std::printf("window steps on the big statement (medians of %d):\n", options.pairs);
    std::printf("  %-8s %12s %10s %10s %10s %10s\n", "", "import+sheet", "redraw", "save", "open",
                "peak MiB");
    for (WindowSeries* series : {&window_current, &window_earlier}) {
        if (series == &window_earlier && options.before.empty()) continue;
        if (series->failed) {
            std::printf("  %-8s failed\n", series->name.c_str());
            continue;
        }
        std::printf("  %-8s %12.3f %10.3f %10.3f %10.3f %10.1f\n", series->name.c_str(),
                    bench::median(series->figures[0]), bench::median(series->figures[1]),
                    bench::median(series->figures[2]), bench::median(series->figures[3]),
                    bench::median(series->figures[4]));
    }

    fs::remove(out);
    if (!keep) fs::remove_all(dir);
    return 0;
}
