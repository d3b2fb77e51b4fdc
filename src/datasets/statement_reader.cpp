#include "datasets/statement_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

#include "datasets/content_hash.hpp"
#include "datasets/csv_reader.hpp"
#include "datasets/huge_pages.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::datasets {

namespace {

bool has_content(const CellViews& cells) {
    for (auto cell : cells)
        if (!text::is_blank(cell)) return true;
    return false;
}

constexpr std::array<bool, 256> SEPARATORS = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'\n', '\r', ',', '"', '\x1b', '\x0e', '\x0f'}) table[c] = true;
    return table;
}();

// From this size of decoded text on, the rows are hashed on a thread of their own.
constexpr std::size_t DIGEST_BESIDE_BYTES = std::size_t{4} << 20;

// Bytes read from a statement file per call, so that an overlong cell stops the read.
constexpr std::size_t READ_CHUNK = std::size_t{8} << 20;

}  // namespace

const std::size_t OverlongCellWatch::MAX_RUN_BYTES = 4 * MAX_CELL_CHARS + 16;

bool OverlongCellWatch::overlong(std::string_view bytes) {
    // Probes the byte that would make the run since the last separator too long, and
    // looks back from there for a separator; in usual text one is a few bytes back,
    // and the next probe is a whole limit further on.
    while (bytes.size() - run_start_ > MAX_RUN_BYTES) {
        std::size_t probe = run_start_ + MAX_RUN_BYTES;
        std::size_t q = probe + 1;
        while (q > run_start_ && !SEPARATORS[static_cast<unsigned char>(bytes[q - 1])]) --q;
        if (q == run_start_) return true;
        run_start_ = q;
    }
    return false;
}

namespace {
// The tries of read_statement. With `read_again`, a try may give the pages of bytes
// behind it back as it decodes, and the bytes are read again after one that fails.
std::optional<Statement> try_encodings(std::string bytes,
                                       const std::function<std::string()>& read_again) {
    bool utf8_refused = false;
    std::string spare;
    for (Encoding encoding : IMPORT_ENCODINGS) {
        // Both UTF-8 readings accept exactly the same bytes.
        if (encoding == Encoding::utf8 && utf8_refused) continue;
        if (bytes.empty() && read_again) bytes = read_again();
        std::optional<std::string> decoded =
            decode_consuming(bytes, encoding, &spare, static_cast<bool>(read_again));
        if (!decoded) {
            utf8_refused = encoding == Encoding::utf8_sig;
            continue;
        }
        if (decoded->empty()) continue;

        Statement statement;
        statement.encoding = encoding;
        // A long text's rows are hashed on a second core while the next ones are read.
        ContentHasher hasher(decoded->size() >= DIGEST_BESIDE_BYTES ? ContentHasher::Digest::beside
                                                                    : ContentHasher::Digest::here);
        // A text that is not empty has a first row, the header.
        statement.data = read_csv(
            std::move(*decoded),
            [&](std::size_t, const CellViews& cells) {
                if (!has_content(cells)) return false;
                hasher.add_row(cells);
                return true;
            },
            &statement.headers);
        statement.hash = hasher.finish(statement.headers);
        return statement;
    }
    return std::nullopt;
}
}  // namespace

std::optional<Statement> read_statement(std::string bytes) {
    return try_encodings(std::move(bytes), {});
}

std::optional<Statement> read_statement_file(const std::filesystem::path& path) {
    // The file's bytes and their decoded text are never held in full at once.
    return try_encodings(read_statement_bytes(path), [&] { return read_statement_bytes(path); });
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
    std::size_t size = 0;
    OverlongCellWatch watch;
    for (;;) {
        // The text grows a chunk at a time inside the room reserved for it, so bytes
        // that are never read are never touched either.
        if (size == bytes.capacity()) bytes.reserve(size + size / 2 + 4096);
        bytes.resize(std::min(bytes.capacity(), size + READ_CHUNK));
        ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return text::read_file(path);
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        if (watch.overlong(std::string_view(bytes.data(), size))) throw CsvError(MAX_CELL_CHARS);
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace moricca::datasets
