#pragma once
// The CSV reader of statement import. Cells are separated by commas (or by tabs, when
// asked) and rows by LF.
// A cell that starts with a double quote may hold commas and line breaks, and "" in
// it stands for one quote; a quote anywhere else is an ordinary character; text after
// a closing quote is appended to the cell; a quoted cell still open at the end of the
// text ends there. Blanks are kept, an empty line is a row without cells, and rows
// may differ in length.

#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "statements/table.hpp"

namespace moricca::statements {

/// A text the reader refuses; what() says why.
class CsvError : public std::runtime_error {
public:
    /// Which limit the text broke.
    enum class Limit {
        cell_chars,  ///< a cell longer than limit() characters
        row_cells,   ///< a line of more than limit() cells
    };
    /// A cell longer than `limit` characters.
    explicit CsvError(std::size_t limit) : CsvError(Limit::cell_chars, limit) {}
    CsvError(Limit kind, std::size_t limit)
        : std::runtime_error(kind == Limit::cell_chars
                                 ? "a cell is longer than " + std::to_string(limit) + " characters"
                                 : "a line has more than " + std::to_string(limit) + " cells"),
          kind_(kind),
          limit_(limit) {}
    Limit kind() const { return kind_; }
    std::size_t limit() const { return limit_; }

private:
    Limit kind_;
    std::size_t limit_;
};

/// The longest cell the reader accepts, in characters.
inline constexpr std::size_t MAX_CELL_CHARS = 131072;

/// The most cells a line (heading or row) may have. Statements have tens of columns;
/// a line of a hundred thousand commas is no statement, and refusing it at once keeps
/// its index and heading strings from costing gigabytes.
inline constexpr std::size_t MAX_ROW_CELLS = 100000;

/// Decides whether the table keeps a row. `index` is the row's position in the text
/// (0 for the first row); the cells' texts stay valid while the table lives.
using RowFilter = std::function<bool(std::size_t index, const CellViews& cells)>;

/// Reads `text` (LF line ends, valid UTF-8). The text becomes the table's arena and
/// quoted cells are unquoted in place, so the rows cost the text plus the cell index,
/// which is reserved once and never copied.
/// Every row is kept when `keep` is empty. With `header`, the first row goes there
/// instead of the table and `keep` never sees it (index 0 is then never passed).
/// `separator` (a comma unless given, or a tab) separates the cells.
/// Throws CsvError for a cell longer than MAX_CELL_CHARS or a line of more than
/// MAX_ROW_CELLS cells.
Table read_csv(std::string text, const RowFilter& keep = {},
               std::vector<std::string>* header = nullptr, char separator = ',');

class TextFeed;

/// Upper bounds of the rows and cells of a text, for reserving its index once.
struct CsvBounds {
    std::size_t rows = 1;
    std::size_t cells = 1;
};

/// Bounds for the text that `bytes` decode to, in an encoding where LF, CR and the
/// comma are single bytes that never stand inside a longer sequence (UTF-8,
/// Shift_JIS, CP932, EUC-JP): a CR may become a line end.
CsvBounds csv_bounds_of_bytes(std::string_view bytes);

/// read_csv over a text that another thread is still writing into the buffer at
/// `text`: the reader goes as far as `feed` says is final and waits for the rest. The
/// text is not adopted: the index points into `text`, and the caller attaches the
/// finished text with Table::attach_text. `bounds` must hold for the whole text.
/// Throws TextFeed::Abandoned when the writer gives up, and CsvError as read_csv.
Table read_csv_fed(char* text, TextFeed& feed, CsvBounds bounds, const RowFilter& keep = {},
                   std::vector<std::string>* header = nullptr);

}  // namespace moricca::statements
