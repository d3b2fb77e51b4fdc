#pragma once
// A statement file turned into what an import stores: the encoding that reads it,
// the header row, the rows that are not blank, and the content hash.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datasets/decode.hpp"
#include "datasets/table.hpp"

namespace moricca::datasets {

struct Statement {
    std::vector<std::string> headers;
    /// Rows after the first, without those whose cells are all blank.
    Table data;
    Encoding encoding = Encoding::utf8_sig;
    std::string hash;
};

/// Tries IMPORT_ENCODINGS in order; the first that decodes the whole text and yields
/// at least one row wins. nullopt when none does (an empty file included). Throws
/// CsvError when the winning text breaks a reader limit.
std::optional<Statement> read_statement(std::string bytes);

/// read_statement over a file's bytes (read_statement_bytes).
std::optional<Statement> read_statement_file(const std::filesystem::path& path);

/// A statement file's bytes, in memory backed by huge pages where possible. Throws
/// text::FileError when it cannot be read or is not a regular file (a pipe or a
/// device), with the same texts as text::read_file.
std::string read_statement_bytes(const std::filesystem::path& path);

}  // namespace moricca::datasets
