#pragma once
// The content hash that recognises a statement imported before: the MD5 of a fixed
// JSON text of the header row and the kept rows. Project files store it, so its text
// form is fixed to the byte.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "statements/table.hpp"

namespace moricca::statements {

/// 32 lower-case hexadecimal digits: the MD5 of content_hash_text(headers, data),
/// computed without ever holding that text whole.
std::string calculate_file_hash(const std::vector<std::string>& headers, const Table& data);

/// The same hash built row by row, as a reader produces the rows, so the rows need not
/// be read a second time. The header list, which the text holds last, comes at the end.
class ContentHasher {
public:
    /// Where the rows are written and digested: in the calling thread, or beside it on
    /// a thread of its own (worth it for many rows, where it takes as long as reading
    /// them). Beside, add_row keeps views of the cells, whose texts must then stay
    /// unchanged until finish().
    enum class Digest { here, beside };

    explicit ContentHasher(Digest digest = Digest::here);
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add_row(std::span<const std::string_view> cells);
    void add_row(const CellViews& cells);
    /// The hash; the hasher is used up.
    std::string finish(std::span<const std::string> headers);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The hashed text: {"data": [[cell, ...], ...], "headers": [name, ...]} with ", " and
/// ": " as separators, U+0020-U+007E as they are (\" and \\ escaped), \b \f \n \r \t,
/// and every other character as \uXXXX (lower-case; a surrogate pair above U+FFFF).
std::string content_hash_text(const std::vector<std::string>& headers, const Table& data);

}  // namespace moricca::statements
