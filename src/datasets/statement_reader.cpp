#include "datasets/statement_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "datasets/content_hash.hpp"
#include "datasets/csv_reader.hpp"
#include "datasets/huge_pages.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::datasets {

namespace {

bool has_content(std::span<const std::string_view> cells) {
    for (auto cell : cells)
        if (!text::is_blank(cell)) return true;
    return false;
}

}  // namespace

std::optional<Statement> read_statement(std::string bytes) {
    bool utf8_refused = false;
    std::string spare;
    for (Encoding encoding : IMPORT_ENCODINGS) {
        // Both UTF-8 readings accept exactly the same bytes.
        if (encoding == Encoding::utf8 && utf8_refused) continue;
        std::optional<std::string> decoded = decode_consuming(bytes, encoding, &spare);
        if (!decoded) {
            utf8_refused = encoding == Encoding::utf8_sig;
            continue;
        }
        if (decoded->empty()) continue;

        Statement statement;
        statement.encoding = encoding;
        ContentHasher hasher;
        std::size_t rows = 0;
        statement.data = read_csv(std::move(*decoded), [&](std::size_t index, auto cells) {
            ++rows;
            if (index == 0) {
                statement.headers.assign(cells.begin(), cells.end());
                return false;
            }
            if (!has_content(cells)) return false;
            hasher.add_row(cells);
            return true;
        });
        if (rows == 0) continue;
        statement.hash = hasher.finish(statement.headers);
        return statement;
    }
    return std::nullopt;
}

std::optional<Statement> read_statement_file(const std::filesystem::path& path) {
    return read_statement(read_statement_bytes(path));
}

std::string read_statement_bytes(const std::filesystem::path& path) {
    // Failures are left to text::read_file, which reports them in the system's words.
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return text::read_file(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return text::read_file(path);
    // A pipe would hold the window until a writer ends it; /dev/zero never ends.
    if (!S_ISREG(st.st_mode)) throw text::FileError(text::FileError::Kind::not_regular, path);

    std::string bytes;
    auto expected = static_cast<std::size_t>(st.st_size);
    reserve_huge(bytes, expected + 1);
    bytes.resize(expected + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2 + 4096);
        ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return text::read_file(path);
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace moricca::datasets
