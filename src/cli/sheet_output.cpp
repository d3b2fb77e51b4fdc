#include "cli/sheet_output.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/commands.hpp"

namespace moricca::cli {

namespace {

constexpr std::array<bool, 256> NEEDS_QUOTES = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
    return table;
}();

// CSV records (as exports::append_csv_row writes them, LF line ends) gathered in one
// fixed buffer that goes out in a single write whenever it is full, so a large sheet
// never sits in memory twice and takes few system calls.
class CsvOutput {
public:
    explicit CsvOutput(std::ostream& out) : out_(out), buffer_(new char[BUFFER_BYTES]) {}

    void row(std::size_t count, auto cell_at) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) put(',');
            cell(cell_at(i));
        }
        put('\n');
    }

    void flush() {
        out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

private:
    static constexpr std::size_t BUFFER_BYTES = std::size_t{1} << 20;

    void put(char c) {
        if (used_ == BUFFER_BYTES) flush();
        buffer_[used_++] = c;
    }

    void cell(std::string_view text) {
        const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = begin + text.size();
        bool quote = std::any_of(begin, end, [](unsigned char c) { return NEEDS_QUOTES[c]; });
        // Quoted, every byte may be a doubled quote, and two quotes surround it.
        const std::size_t most = quote ? 2 * text.size() + 2 : text.size();
        if (BUFFER_BYTES - used_ < most) flush();
        if (BUFFER_BYTES < most) {
            // A cell larger than the buffer goes out on its own.
            std::string quoted = quote ? quoted_text(text) : std::string(text);
            out_.write(quoted.data(), static_cast<std::streamsize>(quoted.size()));
            return;
        }
        char* o = buffer_.get() + used_;
        if (!quote) {
            // An empty cell may have no storage at all: memcpy must not see its null.
            if (!text.empty()) std::memcpy(o, text.data(), text.size());
            used_ += text.size();
            return;
        }
        *o++ = '"';
        for (const auto* p = begin; p < end; ++p) {
            if (*p == '"') *o++ = '"';
            *o++ = static_cast<char>(*p);
        }
        *o++ = '"';
        used_ = static_cast<std::size_t>(o - buffer_.get());
    }

    static std::string quoted_text(std::string_view text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"') out += '"';
            out += c;
        }
        return out + '"';
    }

    std::ostream& out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

}  // namespace

int write_sheet(const app::Moricca& app) {
    const app::Sheet& sheet = app.sheet();
    CsvOutput out(std::cout);
    out.row(sheet.columns.size(),
            [&](std::size_t column) -> std::string_view { return sheet.columns[column]; });
    for (std::size_t row = 0; row < sheet.row_count(); ++row)
        out.row(sheet.column_count(), [&](std::size_t column) { return sheet.cell(row, column); });
    out.flush();
    std::cout << std::flush;
    std::cerr << app.status().text << std::endl;
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
