/*
 * Keeps rows of cell texts as one arena string plus an index into it. Appending ends in push_cell,
 * which records a cell, and end_row, which closes the row by noting where the next one starts.
 * Replacing a cell adds its new text at the arena's end, while reordering and dropping rows change
 * only the index, so the offsets of other cells stay valid. A reader that brings its own text
 * calls adopt_arena before it adds cells, since that call clears the index.
 */
#include "statements/table.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "statements/huge_pages.hpp"

namespace moricca::statements {

Table::Table(std::initializer_list<std::initializer_list<std::string_view>> rows) {
    for (const auto& r : rows) append_row(std::span<const std::string_view>(r.begin(), r.size()));
}

Table::Table(const std::vector<std::vector<std::string>>& rows) {
    for (const auto& r : rows) append_row(std::span<const std::string>(r));
}

std::vector<std::string> Table::row(std::size_t r) const {
    std::vector<std::string> out;
    out.reserve(cell_count(r));
    for (std::size_t c = 0; c < cell_count(r); ++c) out.emplace_back(cell(r, c));
    return out;
}

namespace {
Table::Cell store(std::string& arena, std::string_view text) {
    if (text.size() > UINT32_MAX) throw std::length_error("cell larger than 4 GiB");
    // The offset is taken before the append, so it marks where the new text begins. Being an
    // offset and not a pointer, it survives a reallocation of the arena.
    Table::Cell cell{arena.size(), static_cast<std::uint32_t>(text.size())};
    arena.append(text);
    return cell;
}
}  // namespace

void Table::push_cell(Cell cell) {
    // The length 255 is the LARGE marker, so 254 bytes is the longest cell kept inline. A 254-byte
    // cell at offset 1000 is stored as 1000 and 254; a 255-byte cell goes to large_, and its
    // position there takes the place of the offset.
    if (cell.length < LARGE && cell.offset <= UINT32_MAX) {
        offsets_.push_back(static_cast<std::uint32_t>(cell.offset));
        lengths_.push_back(static_cast<std::uint8_t>(cell.length));
        return;
    }
    if (large_.size() >= UINT32_MAX) throw std::length_error("too many long cells");
    offsets_.push_back(static_cast<std::uint32_t>(large_.size()));
    lengths_.push_back(LARGE);
    large_.push_back(cell);
}

void Table::set_cell_at(std::size_t i, Cell cell) {
    if (cell.length < LARGE && cell.offset <= UINT32_MAX) {
        offsets_[i] = static_cast<std::uint32_t>(cell.offset);
        lengths_[i] = static_cast<std::uint8_t>(cell.length);
        return;
    }
    // A long cell that is replaced keeps its entry in `large_`; edits are few.
    if (large_.size() >= UINT32_MAX) throw std::length_error("too many long cells");
    offsets_[i] = static_cast<std::uint32_t>(large_.size());
    lengths_[i] = LARGE;
    large_.push_back(cell);
}

void Table::end_row() {
    if (offsets_.size() > std::numeric_limits<RowStart>::max())
        throw std::length_error("too many cells in one table");
    // The end of this row is the start of the next, so rows of 2 and 3 cells give {0, 2, 5}. A row
    // without cells repeats the last value.
    row_starts_.push_back(static_cast<RowStart>(offsets_.size()));
}

void Table::append_row(std::span<const std::string_view> cells) {
    for (auto text : cells) push_cell(store(arena_, text));
    end_row();
}

void Table::append_row(std::span<const std::string> cells) {
    for (const auto& text : cells) push_cell(store(arena_, text));
    end_row();
}

// The row and column must exist, as neither is checked.
void Table::set_cell(std::size_t row, std::size_t column, std::string_view text) {
    set_cell_at(row_starts_[row] + column, store(arena_, text));
}

void Table::reorder_rows(std::span<const std::size_t> order) {
    // Long cells keep their entries, so only the two arrays are permuted.
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint8_t> lengths;
    offsets.reserve(offsets_.size());
    lengths.reserve(lengths_.size());
    std::vector<RowStart> starts{0};
    starts.reserve(order.size() + 1);
    for (std::size_t r : order) {
        offsets.insert(offsets.end(), offsets_.begin() + row_starts_[r],
                       offsets_.begin() + row_starts_[r + 1]);
        lengths.insert(lengths.end(), lengths_.begin() + row_starts_[r],
                       lengths_.begin() + row_starts_[r + 1]);
        // Rows may differ in length, so the starts are rebuilt: {0, 2, 5} in the order {1, 0}
        // becomes {0, 3, 5}.
        starts.push_back(static_cast<RowStart>(offsets.size()));
    }
    offsets_ = std::move(offsets);
    lengths_ = std::move(lengths);
    row_starts_ = std::move(starts);
}

void Table::drop_rows(std::size_t front, std::size_t back) {
    front = std::min(front, row_count());
    back = std::min(back, row_count() - front);
    // The tail goes first, while row_starts_ still counts from the old beginning. With starts {0,
    // 2, 5, 9} and one row dropped at each end, the index is cut to 5 cells, then loses its first
    // 2, and the starts {2, 5} are shifted to {0, 3}.
    const std::size_t last = row_starts_[row_count() - back];
    row_starts_.resize(row_starts_.size() - back);
    offsets_.resize(last);
    lengths_.resize(last);
    const RowStart first = row_starts_[front];
    offsets_.erase(offsets_.begin(), offsets_.begin() + first);
    lengths_.erase(lengths_.begin(), lengths_.begin() + first);
    row_starts_.erase(row_starts_.begin(),
                      row_starts_.begin() + static_cast<std::ptrdiff_t>(front));
    for (RowStart& start : row_starts_) start -= first;
}

void Table::adopt_arena(std::string arena) {
    arena_ = std::move(arena);
    offsets_.clear();
    lengths_.clear();
    large_.clear();
    // The single 0 stands for a table without rows; row_count() subtracts one and would wrap
    // around on an empty vector.
    row_starts_.assign(1, 0);
}

void Table::append_arena_row(std::span<const Cell> cells) {
    for (const Cell& cell : cells) push_cell(cell);
    end_row();
}

void Table::close_row(bool keep) {
    if (keep) {
        end_row();
        return;
    }
    // A dropped row of many cells (a header of a million columns) gives its pages
    // back, so the index never holds it in memory beside the header list made of it.
    std::size_t start = row_starts_.back();
    // Long cells are pushed at the end of large_, so one pop for each long cell of the row takes
    // its entries off again.
    if (!large_.empty())
        for (std::size_t i = start; i < lengths_.size(); ++i)
            if (lengths_[i] == LARGE) large_.pop_back();
    release_pages(offsets_.data() + start, (offsets_.size() - start) * sizeof(std::uint32_t));
    release_pages(lengths_.data() + start, lengths_.size() - start);
    offsets_.resize(start);
    lengths_.resize(start);
}

Table::Cell Table::add_text(std::string_view text) { return store(arena_, text); }

void Table::reserve_text(std::size_t bytes) { reserve_huge(arena_, arena_.size() + bytes); }

void Table::reserve(std::size_t rows, std::size_t cells) {
    row_starts_.reserve(rows + 1);
    offsets_.reserve(cells);
    lengths_.reserve(cells);
    advise_huge_pages(row_starts_.data(), row_starts_.capacity() * sizeof(RowStart));
    advise_huge_pages(offsets_.data(), offsets_.capacity() * sizeof(std::uint32_t));
    advise_huge_pages(lengths_.data(), lengths_.capacity());
}

// Compares the texts and not the index, so tables whose arenas are laid out differently can be
// equal.
bool Table::operator==(const Table& other) const {
    if (row_count() != other.row_count()) return false;
    for (std::size_t r = 0; r < row_count(); ++r) {
        if (cell_count(r) != other.cell_count(r)) return false;
        for (std::size_t c = 0; c < cell_count(r); ++c)
            if (cell(r, c) != other.cell(r, c)) return false;
    }
    return true;
}

}  // namespace moricca::statements
