#include "export/csv_writer.hpp"

namespace moricca::exports {

void append_csv_row(std::string& out, std::span<const std::string_view> cells) {
    bool first = true;
    for (std::string_view cell : cells) {
        if (!first) out += ',';
        first = false;
        if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
            out += cell;
            continue;
        }
        out += '"';
        for (char c : cell) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += '\n';
}

}  // namespace moricca::exports
