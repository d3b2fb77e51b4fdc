#include "cli/sheet_output.hpp"

#include <iostream>

#include "cli/commands.hpp"
#include "export/csv_writer.hpp"

namespace moricca::cli {

namespace {
// Rows are written in batches so a large sheet never sits in memory twice.
constexpr std::size_t FLUSH_BYTES = 1 << 20;
}  // namespace

int write_sheet(const app::Moricca& app) {
    const app::Sheet& sheet = app.sheet();
    std::string out;
    std::vector<std::string_view> cells(sheet.columns.begin(), sheet.columns.end());
    exports::append_csv_row(out, cells);
    for (std::size_t row = 0; row < sheet.row_count(); ++row) {
        for (std::size_t column = 0; column < sheet.column_count(); ++column)
            cells[column] = sheet.cell(row, column);
        exports::append_csv_row(out, cells);
        if (out.size() >= FLUSH_BYTES) {
            std::cout << out;
            out.clear();
        }
    }
    std::cout << out << std::flush;
    std::cerr << app.status().text << std::endl;
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
