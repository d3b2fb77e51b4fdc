#include "cli/sheet_output.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "cli/commands.hpp"
#include "text/side_by_side.hpp"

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
    explicit CsvOutput(std::ostream& out) : stream_(&out), buffer_(new char[BUFFER_BYTES]) {}
    /// Gathers the records at the end of `text` instead.
    explicit CsvOutput(std::string& text) : text_(&text), buffer_(new char[BUFFER_BYTES]) {}

    void row(std::size_t count, auto cell_at) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) put(',');
            cell(cell_at(i));
        }
        put('\n');
    }

    void flush() {
        emit(buffer_.get(), used_);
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
            emit(quoted.data(), quoted.size());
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

    void emit(const char* bytes, std::size_t size) {
        if (stream_)
            stream_->write(bytes, static_cast<std::streamsize>(size));
        else
            text_->append(bytes, size);
    }

    std::ostream* stream_ = nullptr;
    std::string* text_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// Rows per piece of a long sheet that a second thread turns into text.
constexpr std::size_t PIECE_ROWS = std::size_t{1} << 13;

void write_rows(const app::Sheet& sheet, CsvOutput& out, std::size_t begin, std::size_t end) {
    for (std::size_t row = begin; row < end; ++row)
        out.row(sheet.column_count(), [&](std::size_t column) { return sheet.cell(row, column); });
}

// The rows of a long sheet in pairs of pieces: a second thread turns the later piece
// of each pair into text while this one writes the earlier, then it goes out too.
void write_rows_on_two_threads(const app::Sheet& sheet, CsvOutput& out) {
    std::string later_text;
    CsvOutput later_out(later_text);
    for (std::size_t begin = 0; begin < sheet.row_count(); begin += 2 * PIECE_ROWS) {
        const std::size_t middle = std::min(begin + PIECE_ROWS, sheet.row_count());
        const std::size_t end = std::min(middle + PIECE_ROWS, sheet.row_count());
        later_text.clear();
        text::run_side_by_side([&] { write_rows(sheet, out, begin, middle); },
                               [&] {
                                   write_rows(sheet, later_out, middle, end);
                                   later_out.flush();
                               });
        out.flush();
        std::cout.write(later_text.data(), static_cast<std::streamsize>(later_text.size()));
    }
}

}  // namespace

int write_sheet(const app::Moricca& app) {
    const app::Sheet& sheet = app.sheet();
    CsvOutput out(std::cout);
    out.row(sheet.columns.size(),
            [&](std::size_t column) -> std::string_view { return sheet.columns[column]; });
    if (sheet.row_count() >= 2 * PIECE_ROWS && std::thread::hardware_concurrency() != 1)
        write_rows_on_two_threads(sheet, out);
    else
        write_rows(sheet, out, 0, sheet.row_count());
    out.flush();
    std::cout << std::flush;
    std::cerr << app.status().text << std::endl;
    return std::cout ? EXIT_OK : EXIT_FAILED;
}

}  // namespace moricca::cli
