#include "statements/csv_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "statements/huge_pages.hpp"
#include "statements/text_feed.hpp"

namespace moricca::statements {

namespace {

// Eight bytes are scanned at a time; the first byte of the text is the lowest of a word.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t LF8 = 0x0A0A0A0A0A0A0A0AULL;
constexpr std::uint64_t CR8 = 0x0D0D0D0D0D0D0D0DULL;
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

#if defined(__SSE2__)
// The sum of the two 64-bit halves that _mm_sad_epu8 leaves.
std::size_t lane_total(__m128i sums) {
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

// Upper bounds of rows and cells, so the index is allocated once instead of growing
// (a growing vector briefly holds the old and the new copy). With `CountCr`, a CR
// counts as a line end too.
template <bool CountCr>
CsvBounds count_separators(const char* text, std::size_t size) {
    std::size_t lines = 0;
    std::size_t commas = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a hit compares as -1, so subtracting it counts it in its
    // byte lane; the lanes are summed before any can pass 255.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        __m128i line_lanes = zero;
        __m128i comma_lanes = zero;
        for (int n = 0; n < 255 && i + 16 <= size; ++n, i += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            __m128i line_hits = _mm_cmpeq_epi8(bytes, lf);
            if constexpr (CountCr) line_hits = _mm_or_si128(line_hits, _mm_cmpeq_epi8(bytes, cr));
            line_lanes = _mm_sub_epi8(line_lanes, line_hits);
            comma_lanes = _mm_sub_epi8(comma_lanes, _mm_cmpeq_epi8(bytes, comma));
        }
        lines += lane_total(_mm_sad_epu8(line_lanes, zero));
        commas += lane_total(_mm_sad_epu8(comma_lanes, zero));
    }
#endif
    while (i + 8 <= size) {
        // Per-byte tallies, folded before any lane can pass 255.
        std::uint64_t lf_lanes = 0;
        std::uint64_t cr_lanes = 0;
        std::uint64_t comma_lanes = 0;
        for (int n = 0; n < 255 && i + 8 <= size; ++n, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + i, 8);
            lf_lanes += equal_bytes(word, LF8) >> 7;
            if constexpr (CountCr) cr_lanes += equal_bytes(word, CR8) >> 7;
            comma_lanes += equal_bytes(word, COMMA8) >> 7;
        }
        lines += lane_sum(lf_lanes) + lane_sum(cr_lanes);
        commas += lane_sum(comma_lanes);
    }
    for (; i < size; ++i) {
        lines += text[i] == '\n' || (CountCr && text[i] == '\r');
        commas += text[i] == ',';
    }
    return {lines + 1, lines + commas + 1};
}

// The whole text, there from the start.
struct WholeText {
    bool more(std::size_t&) { return false; }
};

// A text another thread is writing: `more` waits for the next final bytes.
struct FedText {
    TextFeed& feed;
    bool more(std::size_t& size) {
        std::size_t ready = feed.wait_beyond(size);
        if (ready == size) return false;
        size = ready;
        return true;
    }
};

// End of the unquoted text that starts at `pos`: the next separator, LF or the end.
// `separators` is the separator in every byte.
std::size_t plain_end(const char* text, std::size_t pos, std::size_t size,
                      std::uint64_t separators) {
    while (pos + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, text + pos, 8);
        std::uint64_t hits = equal_bytes(word, LF8) | equal_bytes(word, separators);
        if (hits) return pos + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        pos += 8;
    }
    const char separator = static_cast<char>(separators & 0xFF);
    while (pos < size && text[pos] != separator && text[pos] != '\n') ++pos;
    return pos;
}

void check_length(const char* text, std::size_t start, std::size_t length) {
    if (length <= MAX_CELL_CHARS) return;
    std::size_t chars = 0;
    for (std::size_t i = start; i < start + length; ++i)
        chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (chars > MAX_CELL_CHARS) throw CsvError(MAX_CELL_CHARS);
}

// Reads the rows of the text at `b` into `table`, whose index is reserved. The text
// ends at `size` unless `source.more(size)` makes it longer; cell views for `keep` are
// made over `b`.
template <class Source>
void read_rows(char* b, std::size_t size, Source& source, Table& table, const RowFilter& keep,
               std::vector<std::string>* header, char separator = ',') {
    const std::uint64_t separators = 0x0101010101010101ULL * static_cast<unsigned char>(separator);
    auto at_end = [&](std::size_t pos) { return pos >= size && !source.more(size); };

    // The first row goes to `header` instead, when it is asked for.
    std::vector<std::string>* strings = header;
    if (header) {
        header->clear();
        std::size_t line = 0;
        for (;;) {
            const void* lf = std::memchr(b + line, '\n', size - line);
            if (lf) {
                line = static_cast<std::size_t>(static_cast<const char*>(lf) - b);
                break;
            }
            line = size;
            if (at_end(line)) break;
        }
        header->reserve(std::min(static_cast<std::size_t>(std::count(b, b + line, separator)) + 1,
                                 MAX_ROW_CELLS));
        advise_huge_pages(header->data(), header->capacity() * sizeof(std::string));
    }
    std::size_t row_cells = 0;
    auto add_cell = [&](std::size_t start, std::size_t length) {
        check_length(b, start, length);
        if (++row_cells > MAX_ROW_CELLS) throw CsvError(CsvError::Limit::row_cells, MAX_ROW_CELLS);
        if (strings)
            strings->emplace_back(b + start, length);
        else
            table.add_arena_cell({start, static_cast<std::uint32_t>(length)});
    };
    auto plain_cell_end = [&](std::size_t pos) {
        for (;;) {
            pos = plain_end(b, pos, size, separators);
            if (pos < size || at_end(pos)) return pos;
        }
    };

    std::size_t pos = 0;
    std::size_t index = 0;
    while (!at_end(pos)) {
        if (b[pos] != '\n') {
            for (;;) {
                if (!at_end(pos) && b[pos] == '"') {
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
                        if (pos == size) {
                            if (at_end(pos)) break;
                            continue;
                        }
                        ++pos;
                        if (!at_end(pos) && b[pos] == '"') {
                            b[write++] = '"';
                            ++pos;
                            continue;
                        }
                        std::size_t end = plain_cell_end(pos);
                        if (write != pos) std::memmove(b + write, b + pos, end - pos);
                        write += end - pos;
                        pos = end;
                        break;
                    }
                    add_cell(start, write - start);
                } else {
                    std::size_t start = pos;
                    pos = plain_cell_end(pos);
                    add_cell(start, pos - start);
                }
                if (!at_end(pos) && b[pos] == separator) {
                    ++pos;
                    continue;
                }
                break;
            }
        }
        if (!at_end(pos)) ++pos;  // the LF that ends the row
        row_cells = 0;

        if (strings)
            strings = nullptr;
        else
            table.close_row(!keep || keep(index, CellViews(table, b)));
        ++index;
    }
}

}  // namespace

Table read_csv(std::string text, const RowFilter& keep, std::vector<std::string>* header,
               char separator) {
    const std::size_t size = text.size();
    CsvBounds bounds;
    if (separator == ',') {
        bounds = count_separators<false>(text.data(), size);
    } else {
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        bounds = {
            lines + 1,
            lines + 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), separator))};
    }
    Table table;
    table.adopt_arena(std::move(text));
    table.reserve(bounds.rows, bounds.cells);
    WholeText whole;
    read_rows(table.arena_data(), size, whole, table, keep, header, separator);
    return table;
}

CsvBounds csv_bounds_of_bytes(std::string_view bytes) {
    return count_separators<true>(bytes.data(), bytes.size());
}

Table read_csv_fed(char* text, TextFeed& feed, CsvBounds bounds, const RowFilter& keep,
                   std::vector<std::string>* header) {
    Table table;
    table.reserve(bounds.rows, bounds.cells);
    FedText fed{feed};
    read_rows(text, 0, fed, table, keep, header);
    return table;
}

}  // namespace moricca::statements
