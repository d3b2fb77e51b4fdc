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

namespace moricca::statements {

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
        return text_at(row_starts_[row] + column);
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
    /// Drops the first `front` and the last `back` rows (at most all of them); the
    /// arena keeps their text.
    void drop_rows(std::size_t front, std::size_t back);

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
    void add_arena_cell(Cell cell) { push_cell(cell); }
    void close_row(bool keep);
    /// Copies `text` to the end of the arena and returns its cell, for rows built
    /// with `append_arena_row`. One cell may stand in any number of rows.
    Cell add_text(std::string_view text);
    /// Makes room for `bytes` more bytes of cell text.
    void reserve_text(std::size_t bytes);
    /// The adopted arena's bytes, writable, for a reader that unquotes cells in place.
    char* arena_data() { return arena_.data(); }
    /// Makes `text` the arena of an index built while it was still being written
    /// elsewhere (see CellViews(table, text)); the index is kept.
    void attach_text(std::string text) { arena_ = std::move(text); }
    void reserve(std::size_t rows, std::size_t cells);

    bool operator==(const Table& other) const;

private:
    friend class CellViews;

    // A cell in five bytes: its offset in `offsets_` and its length in `lengths_`. A
    // cell that does not fit (LARGE bytes or longer, or beyond 4 GiB of text) has the
    // length LARGE and its place in `large_` as the offset; such a cell costs at most
    // 16 more bytes for every 255 of its own text.
    static constexpr std::uint8_t LARGE = 0xFF;
    using RowStart = std::uint32_t;

    void push_cell(Cell cell);
    void set_cell_at(std::size_t i, Cell cell);
    std::string_view text_at(std::size_t i) const { return text_at(i, arena_.data()); }
    std::string_view text_at(std::size_t i, const char* text) const {
        std::uint8_t length = lengths_[i];
        if (length == LARGE) [[unlikely]] {
            const Cell& cell = large_[offsets_[i]];
            return {text + cell.offset, cell.length};
        }
        return {text + offsets_[i], length};
    }
    void end_row();

    std::string arena_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint8_t> lengths_;
    std::vector<Cell> large_;
    std::vector<RowStart> row_starts_{0};
};

/// The cells of one row as views into a text, made as they are read, so that looking
/// at a row costs no copy of its cell index.
class CellViews {
public:
    /// The row under way of a table built with Table::add_arena_cell.
    explicit CellViews(const Table& table) : CellViews(table, table.arena_.data()) {}
    /// The same over `text` in place of the arena, for a table whose text is attached
    /// only once it is complete (Table::attach_text).
    CellViews(const Table& table, const char* text)
        : table_(table),
          text_(text),
          first_(table.row_starts_.back()),
          size_(table.offsets_.size() - first_) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t i) const { return table_.text_at(first_ + i, text_); }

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
    iterator end() const { return {this, size_}; }

private:
    const Table& table_;
    const char* text_;
    std::size_t first_;
    std::size_t size_;
};

}  // namespace moricca::statements
