#include "datasets/table.hpp"

#include <stdexcept>

#include "datasets/huge_pages.hpp"

namespace moricca::datasets {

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
    Table::Cell cell{arena.size(), static_cast<std::uint32_t>(text.size())};
    arena.append(text);
    return cell;
}
}  // namespace

void Table::append_row(std::span<const std::string_view> cells) {
    for (auto text : cells) cells_.push_back(pack(store(arena_, text)));
    row_starts_.push_back(cells_.size());
}

void Table::append_row(std::span<const std::string> cells) {
    for (const auto& text : cells) cells_.push_back(pack(store(arena_, text)));
    row_starts_.push_back(cells_.size());
}

void Table::set_cell(std::size_t row, std::size_t column, std::string_view text) {
    cells_[row_starts_[row] + column] = pack(store(arena_, text));
}

void Table::reorder_rows(std::span<const std::size_t> order) {
    std::vector<Packed> cells;
    cells.reserve(cells_.size());
    std::vector<std::size_t> starts{0};
    starts.reserve(order.size() + 1);
    for (std::size_t r : order) {
        cells.insert(cells.end(), cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[r]),
                     cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[r + 1]));
        starts.push_back(cells.size());
    }
    cells_ = std::move(cells);
    row_starts_ = std::move(starts);
}

void Table::adopt_arena(std::string arena) {
    arena_ = std::move(arena);
    cells_.clear();
    large_.clear();
    row_starts_.assign(1, 0);
}

void Table::append_arena_row(std::span<const Cell> cells) {
    for (const Cell& cell : cells) cells_.push_back(pack(cell));
    row_starts_.push_back(cells_.size());
}

void Table::close_row(bool keep) {
    if (keep) {
        row_starts_.push_back(cells_.size());
        return;
    }
    // A dropped row of many cells (a header of a million columns) gives its pages
    // back, so the index never holds it in memory beside the header list made of it.
    std::size_t start = row_starts_.back();
    if (!large_.empty())
        for (std::size_t i = start; i < cells_.size(); ++i)
            if (cells_[i] >> OFFSET_BITS == LARGE) large_.pop_back();
    release_pages(cells_.data() + start, (cells_.size() - start) * sizeof(Packed));
    cells_.resize(start);
}

Table::Cell Table::add_text(std::string_view text) { return store(arena_, text); }

void Table::reserve_text(std::size_t bytes) { reserve_huge(arena_, arena_.size() + bytes); }

void Table::reserve(std::size_t rows, std::size_t cells) {
    row_starts_.reserve(rows + 1);
    cells_.reserve(cells);
    advise_huge_pages(row_starts_.data(), row_starts_.capacity() * sizeof(std::size_t));
    advise_huge_pages(cells_.data(), cells_.capacity() * sizeof(Packed));
}

bool Table::operator==(const Table& other) const {
    if (row_count() != other.row_count()) return false;
    for (std::size_t r = 0; r < row_count(); ++r) {
        if (cell_count(r) != other.cell_count(r)) return false;
        for (std::size_t c = 0; c < cell_count(r); ++c)
            if (cell(r, c) != other.cell(r, c)) return false;
    }
    return true;
}

}  // namespace moricca::datasets
