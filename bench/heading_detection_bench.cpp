// What finding a statement's heading and looking up its company's remembered layout
// add to reading it: a million-row card statement is read as the import reads it
// (heading search, the remembered-layout file with 200 companies in it) and as the
// statement reader alone reads it, in turn in this one process, and the medians and
// the added share are printed. The share is of the read alone, which is smaller than a
// whole `moricca-cli show` (classification and output come on top), so it overstates
// the cost. A second file puts three account lines above the heading.
//
//   heading_detection_bench [--rows N] [--runs K]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/moricca.hpp"
#include "statements/statement_layouts.hpp"
#include "statements/statement_reader.hpp"
#include "support.hpp"
#include "text/files.hpp"

using namespace moricca;
namespace fs = std::filesystem;

namespace {

const char* const SHOPS[] = {"スーパーあおば 北口店", "カフェ・ミモザ", "みどり薬局",
                             "ひかり通信 月額料金",   "東西電力",       "さくら交通 ICチャージ",
                             "文具のたなか",          "ブックス青空"};

void write_statement(const fs::path& path, long rows, const std::string& preamble) {
    std::ofstream out(path, std::ios::binary);
    out << preamble << "利用日,利用店名,利用者,支払区分,利用金額,備考\n";
    for (long r = 0; r < rows; ++r)
        out << "2024/05/" << (1 + r % 28) << "," << SHOPS[r % 8] << ",本人,1回払い,"
            << (100 + r % 9000) << ",\n";
}

// Remembered layouts of 200 other companies, as a user of many banks would have.
void write_layout_book(const fs::path& dir) {
    statements::LayoutBook book;
    for (int i = 0; i < 200; ++i) {
        statements::StatementLayout layout;
        layout.first_line = 3;
        statements::put_layout(book, "company" + std::to_string(i), layout);
    }
    text::write_file_atomic(dir / std::string(statements::STATEMENT_LAYOUTS_FILE_NAME),
                            statements::statement_layouts_text(book));
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 1'000'000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--rows") rows = std::atol(argv[i + 1]);
        if (flag == "--runs") runs = std::atoi(argv[i + 1]);
    }
    const fs::path dir =
        fs::temp_directory_path() / ("moricca_heading_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write_layout_book(dir);
    const fs::path plain = dir / "card_202405.csv";
    const fs::path preamble = dir / "bank_202405.csv";
    write_statement(plain, rows, "");
    write_statement(preamble, rows,
                    "照会口座,普通預金 1234567\n照会期間,2024/05/01～2024/05/31\n\n");

    std::ostringstream console;
    app::Moricca app(dir, app::Console{console, console});
    app.load_definition_files();

    for (const fs::path& file : {plain, preamble}) {
        std::vector<double> alone;
        std::vector<double> import;
        std::size_t rows_read = 0;
        // Each side frees its statement before the other starts, and they take turns
        // going first, so neither pays for memory the other still holds.
        const auto read_alone = [&] {
            const auto start = bench::Clock::now();
            const auto statement = statements::read_statement_file(file);
            alone.push_back(bench::seconds_since(start));
            return statement.has_value();
        };
        const auto read_as_imported = [&] {
            const auto start = bench::Clock::now();
            auto read = app.read_statement(file);
            import.push_back(bench::seconds_since(start));
            if (read) rows_read = read->statement.data.row_count();
            return static_cast<bool>(read);
        };
        for (int run = 0; run < runs; ++run) {
            const bool ok = run % 2 == 0 ? read_alone() && read_as_imported()
                                         : read_as_imported() && read_alone();
            if (!ok) return 1;
        }
        const double a = bench::median(alone);
        const double b = bench::median(import);
        std::printf("%s: %zu rows; read alone %.3f s, import's read %.3f s, added %+.1f %%\n",
                    file.filename().c_str(), rows_read, a, b, 100.0 * (b - a) / a);
    }
    fs::remove_all(dir);
    return 0;
}
