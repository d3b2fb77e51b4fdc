#pragma once
// Compact storage for the rows of a dataset: one text arena and an index of cells,
// so a million-row statement costs little more than its own text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::datasets {

/// Rows of cell texts; rows may differ in length. Cells are UTF-8 texts.
class Table {
public:
    Table() = default;
    /// Builds a table from nested lists (convenient for tests and small data).
    Table(std::initializer_list<std::initializer_list<std::string_view>> rows);
    explicit Table(const std::vector<std::vector<std::string>>& rows);

    std::size_t row_count() const { return row_starts_.size() - 1; }
    bool empty() const { return row_count() == 0; }
    std::size_t cell_count(std::size_t row) const {
        return row_starts_[row + 1] - row_starts_[row];
    }
    std::string_view cell(std::size_t row, std::size_t column) const {
        return text_of(cells_[row_starts_[row] + column]);
    }
    /// The cell, or the empty text when the row is shorter.
    std::string_view cell_or_empty(std::size_t row, std::size_t column) const {
        return column < cell_count(row) ? cell(row, column) : std::string_view{};
    }
    std::vector<std::string> row(std::size_t row) const;

    /// Appends a row; the texts are copied into the arena.
    void append_row(std::span<const std::string_view> cells);
    void append_row(std::span<const std::string> cells);
    void append_row(std::initializer_list<std::string_view> cells) {
        append_row(std::span<const std::string_view>(cells.begin(), cells.size()));
    }
    /// Replaces one existing cell's text.
    void set_cell(std::size_t row, std::size_t column, std::string_view text);
    /// Puts the rows in the order of `order` (a permutation of row positions).
    void reorder_rows(std::span<const std::size_t> order);

    /// Appends a row whose cells are already in the arena (see `adopt_arena`).
    struct Cell {
        std::uint64_t offset;
        std::uint32_t length;
    };
    /// Low-level building for readers that parse into a buffer they hand over:
    /// `arena` becomes the table's text and `append_arena_row` indexes into it.
    void adopt_arena(std::string arena);
    void append_arena_row(std::span<const Cell> cells);
    /// Builds a row of the adopted arena one cell at a time in the index itself, so a
    /// reader needs no list of its own: `add_arena_cell` adds to the row under way,
    /// CellViews(table) shows its cells, and `close_row` keeps the row or drops it.
    void add_arena_cell(Cell cell) { cells_.push_back(pack(cell)); }
    void close_row(bool keep);
    /// Copies `text` to the end of the arena and returns its cell, for rows built
    /// with `append_arena_row`. One cell may stand in any number of rows.
    Cell add_text(std::string_view text);
    /// Makes room for `bytes` more bytes of cell text.
    void reserve_text(std::size_t bytes);
    /// The adopted arena's bytes, writable, for a reader that unquotes cells in place.
    char* arena_data() { return arena_.data(); }
    void reserve(std::size_t rows, std::size_t cells);

    bool operator==(const Table& other) const;

private:
    friend class CellViews;

    // A cell in eight bytes: its offset in the low 40 bits, its length in the high 24.
    // A cell that does not fit (16 MiB long, or beyond 1 TiB of text) has the length
    // LARGE and its place in `large_` as the offset.
    using Packed = std::uint64_t;
    static constexpr int OFFSET_BITS = 40;
    static constexpr std::uint64_t OFFSET_MASK = (std::uint64_t{1} << OFFSET_BITS) - 1;
    static constexpr std::uint64_t LARGE = (std::uint64_t{1} << (64 - OFFSET_BITS)) - 1;

    Packed pack(Cell cell) {
        if (cell.length < LARGE && cell.offset <= OFFSET_MASK)
            return std::uint64_t{cell.length} << OFFSET_BITS | cell.offset;
        large_.push_back(cell);
        return LARGE << OFFSET_BITS | (large_.size() - 1);
    }
    std::string_view text_of(Packed packed) const {
        std::uint64_t length = packed >> OFFSET_BITS;
        if (length == LARGE) [[unlikely]] {
            const Cell& cell = large_[packed & OFFSET_MASK];
            return {arena_.data() + cell.offset, cell.length};
        }
        return {arena_.data() + (packed & OFFSET_MASK), static_cast<std::size_t>(length)};
    }

    std::string arena_;
    std::vector<Packed> cells_;
    std::vector<Cell> large_;
    std::vector<std::size_t> row_starts_{0};
};

/// The cells of one row as views into a text, made as they are read, so that looking
/// at a row costs no copy of its cell index.
class CellViews {
public:
    /// The row under way of a table built with Table::add_arena_cell.
    explicit CellViews(const Table& table)
        : table_(table),
          cells_(std::span<const Table::Packed>(table.cells_).subspan(table.row_starts_.back())) {}

    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    std::string_view operator[](std::size_t i) const { return table_.text_of(cells_[i]); }

    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        iterator() = default;
        iterator(const CellViews* row, std::size_t i) : row_(row), i_(i) {}
        std::string_view operator*() const { return (*row_)[i_]; }
        std::string_view operator[](difference_type n) const {
            return (*row_)[i_ + static_cast<std::size_t>(n)];
        }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        iterator operator++(int) { return {row_, i_++}; }
        iterator& operator--() {
            --i_;
            return *this;
        }
        iterator operator--(int) { return {row_, i_--}; }
        iterator& operator+=(difference_type n) {
            i_ += static_cast<std::size_t>(n);
            return *this;
        }
        iterator& operator-=(difference_type n) {
            i_ -= static_cast<std::size_t>(n);
            return *this;
        }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

    private:
        const CellViews* row_ = nullptr;
        std::size_t i_ = 0;
    };

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, cells_.size()}; }

private:
    const Table& table_;
    std::span<const Table::Packed> cells_;
};

}  // namespace moricca::datasets
