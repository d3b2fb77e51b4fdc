/*
 * Writes CSV records into a string the caller owns. append_csv_row puts commas between cells and
 * the line end after them, and append_csv_cell copies each cell plainly or quoted, as a lookup
 * table decides.
 */
#include "export/csv_writer.hpp"

#include <algorithm>
#include <array>

namespace moricca::exports {

namespace {

constexpr std::array<bool, 256> NEEDS_QUOTES = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
    return table;
}();

}  // namespace

void append_csv_cell(std::string& out, std::string_view cell) {
    // One table look-up per byte: this runs for every cell of a million-row export.
    bool quote = std::any_of(cell.begin(), cell.end(),
                             [](char c) { return NEEDS_QUOTES[static_cast<unsigned char>(c)]; });
    if (!quote) {
        out += cell;
        return;
    }
    out += '"';
    for (std::size_t start = 0;;) {
        std::size_t q = cell.find('"', start);
        if (q == std::string_view::npos) {
            out += cell.substr(start);
            break;
        }
        // Copies up to and including the quote, then adds its twin, so a"b comes out as "a""b".
        out += cell.substr(start, q + 1 - start);
        out += '"';
        start = q + 1;
    }
    out += '"';
}

void append_csv_row(std::string& out, std::span<const std::string_view> cells, LineEnd end) {
    // With no cells, only the line end is written.
    bool first = true;
    for (std::string_view cell : cells) {
        if (!first) out += ',';
        first = false;
        append_csv_cell(out, cell);
    }
    append_line_end(out, end);
}

}  // namespace moricca::exports
