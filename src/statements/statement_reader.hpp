#pragma once
// A statement file turned into what an import stores: the encoding that reads it,
// the header row, the rows that are not blank, and the content hash.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "statements/decode.hpp"
#include "statements/table.hpp"

namespace moricca::statements {

/// How many lines at the start of a statement are looked at for its heading.
inline constexpr std::size_t HEADING_SEARCH_LINES = 30;

struct Statement {
    std::vector<std::string> headers;
    /// Rows after the first, without those whose cells are all blank.
    Table data;
    Encoding encoding = Encoding::utf8_sig;
    /// The cell separator: ',' or '\t'.
    char separator = ',';
    std::string hash;
    /// The file line (from 0, counted as the reader counts rows) of each of the first
    /// HEADING_SEARCH_LINES rows of `data`.
    std::vector<std::size_t> row_lines;
    /// Lines above the heading and lines at the end that are not rows, as read (blank
    /// lines left out). Empty unless a heading below the first line, or a layout, says so.
    std::vector<std::vector<std::string>> preamble;
    std::vector<std::vector<std::string>> trailer;
    /// How many file lines stand above the heading (or above the first row).
    std::size_t skipped_lines = 0;
};

/// What a reader is told instead of finding it out; empty members are found out.
struct ReadChoices {
    /// Only this encoding is tried.
    std::optional<Encoding> encoding;
    /// ',' or '\t'.
    std::optional<char> separator;

    bool empty() const { return !encoding && !separator; }
};

/// Tries IMPORT_ENCODINGS in order, then UTF-16 when the bytes start with its
/// byte-order mark; the first that decodes the whole text and yields at least one row
/// wins. nullopt when none does (an empty file included). Throws CsvError when the
/// winning text breaks a reader limit. Cells are separated by commas, but by tabs in a
/// UTF-16 text whose first line has more tabs than commas.
std::optional<Statement> read_statement(std::string bytes, const ReadChoices& choices = {});

/// read_statement over a file's bytes (read_statement_bytes).
std::optional<Statement> read_statement_file(const std::filesystem::path& path,
                                             const ReadChoices& choices = {});

/// The separator a text's first line suggests: a tab when it holds more tabs than
/// commas, else a comma.
char suggested_separator(std::string_view text);

/// A statement file's bytes, in memory backed by huge pages where possible. Throws
/// text::FileError when it cannot be read or is not a regular file (a pipe or a
/// device), with the same texts as text::read_file. Throws CsvError as soon as the
/// bytes read hold a run that makes a cell too long in every encoding (see
/// OverlongCellWatch), without reading the rest of the file.
std::string read_statement_bytes(const std::filesystem::path& path);

/// Watches statement bytes as they arrive for a run of more than MAX_RUN_BYTES bytes
/// without a line break (LF, CR), comma, double quote, escape (ESC, SO, SI). Each
/// encoding of an import turns such a run into more than MAX_CELL_CHARS characters of
/// one cell (none spends more than four bytes on a character, and only those bytes end
/// a cell, close a quote or switch a mode), so once one is seen the statement can only
/// be refused, by the CSV reader or, when no encoding reads it, as undecodable.
class OverlongCellWatch {
public:
    static const std::size_t MAX_RUN_BYTES;

    /// Looks at the bytes that follow those of earlier calls; true when the bytes seen
    /// so far hold such a run. Each byte is looked at about twice at most, and most
    /// are skipped.
    bool overlong(std::string_view next);

private:
    /// Bytes since the last separator seen.
    std::size_t run_ = 0;
};

}  // namespace moricca::statements
