#include "datasets/csv_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "datasets/huge_pages.hpp"

namespace moricca::datasets {

namespace {

// Upper bounds of rows and cells, so the index is allocated once instead of growing
// (a growing vector briefly holds the old and the new copy).
struct Counts {
    std::size_t rows = 1;
    std::size_t cells = 1;
};

// Eight bytes are scanned at a time; the first byte of the text is the lowest of a word.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t LF8 = 0x0A0A0A0A0A0A0A0AULL;
constexpr std::uint64_t COMMA8 = 0x2C2C2C2C2C2C2C2CULL;

// 0x80 in every byte of `word` that equals the byte repeated in `pattern`, 0 in the
// others (exact: no false hits from borrows).
std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t pattern) {
    std::uint64_t v = word ^ pattern;
    return ~(((v & LOW7) + LOW7) | v | LOW7);
}

// The sum of the eight byte lanes of `lanes`, each at most 255.
std::size_t lane_sum(std::uint64_t lanes) {
    lanes = (lanes & 0x00FF00FF00FF00FFULL) + ((lanes >> 8) & 0x00FF00FF00FF00FFULL);
    return static_cast<std::size_t>((lanes * 0x0001000100010001ULL) >> 48);
}

Counts count_separators(const char* text, std::size_t size) {
    std::size_t lines = 0;
    std::size_t commas = 0;
    std::size_t i = 0;
    while (i + 8 <= size) {
        // Per-byte tallies, folded before any lane can pass 255.
        std::uint64_t lf_lanes = 0;
        std::uint64_t comma_lanes = 0;
        for (int n = 0; n < 255 && i + 8 <= size; ++n, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + i, 8);
            lf_lanes += equal_bytes(word, LF8) >> 7;
            comma_lanes += equal_bytes(word, COMMA8) >> 7;
        }
        lines += lane_sum(lf_lanes);
        commas += lane_sum(comma_lanes);
    }
    for (; i < size; ++i) {
        lines += text[i] == '\n';
        commas += text[i] == ',';
    }
    return {lines + 1, lines + commas + 1};
}

// End of the unquoted text that starts at `pos`: the next comma, LF or the end.
std::size_t plain_end(const char* text, std::size_t pos, std::size_t size) {
    while (pos + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, text + pos, 8);
        std::uint64_t hits = equal_bytes(word, LF8) | equal_bytes(word, COMMA8);
        if (hits) return pos + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        pos += 8;
    }
    while (pos < size && text[pos] != ',' && text[pos] != '\n') ++pos;
    return pos;
}

void check_length(const char* text, std::size_t start, std::size_t length) {
    if (length <= MAX_CELL_CHARS) return;
    std::size_t chars = 0;
    for (std::size_t i = start; i < start + length; ++i)
        chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (chars > MAX_CELL_CHARS) throw CsvError(MAX_CELL_CHARS);
}

}  // namespace

Table read_csv(std::string text, const RowFilter& keep, std::vector<std::string>* header) {
    const std::size_t size = text.size();
    Counts counts = count_separators(text.data(), size);
    Table table;
    table.adopt_arena(std::move(text));
    table.reserve(counts.rows, counts.cells);
    char* b = table.arena_data();

    // Cells go straight into the index, reserved once above; a dropped row is taken
    // out again.
    // The first row goes to `header` instead, when it is asked for.
    std::vector<std::string>* strings = header;
    if (header) {
        header->clear();
        const void* lf = std::memchr(b, '\n', size);
        std::size_t line = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : size;
        header->reserve(static_cast<std::size_t>(std::count(b, b + line, ',')) + 1);
        advise_huge_pages(header->data(), header->capacity() * sizeof(std::string));
    }
    auto add_cell = [&](std::size_t start, std::size_t length) {
        check_length(b, start, length);
        if (strings)
            strings->emplace_back(b + start, length);
        else
            table.add_arena_cell({start, static_cast<std::uint32_t>(length)});
    };

    std::size_t pos = 0;
    std::size_t index = 0;
    while (pos < size) {
        if (b[pos] != '\n') {
            for (;;) {
                if (pos < size && b[pos] == '"') {
                    // The unquoted text is written over the quoted form from `start` on;
                    // it never grows, so the write position stays behind the read one.
                    std::size_t start = pos + 1;
                    std::size_t write = start;
                    pos = start;
                    for (;;) {
                        const void* hit = std::memchr(b + pos, '"', size - pos);
                        std::size_t quote =
                            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - b)
                                : size;
                        if (write != pos) std::memmove(b + write, b + pos, quote - pos);
                        write += quote - pos;
                        pos = quote;
                        if (pos == size) break;
                        ++pos;
                        if (pos < size && b[pos] == '"') {
                            b[write++] = '"';
                            ++pos;
                            continue;
                        }
                        std::size_t end = plain_end(b, pos, size);
                        if (write != pos) std::memmove(b + write, b + pos, end - pos);
                        write += end - pos;
                        pos = end;
                        break;
                    }
                    add_cell(start, write - start);
                } else {
                    std::size_t start = pos;
                    pos = plain_end(b, pos, size);
                    add_cell(start, pos - start);
                }
                if (pos < size && b[pos] == ',') {
                    ++pos;
                    continue;
                }
                break;
            }
        }
        if (pos < size) ++pos;  // the LF that ends the row

        if (strings)
            strings = nullptr;
        else
            table.close_row(!keep || keep(index, CellViews(table)));
        ++index;
    }
    return table;
}

}  // namespace moricca::datasets
