#include "datasets/statement_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <thread>

#include "datasets/content_hash.hpp"
#include "datasets/csv_reader.hpp"
#include "datasets/double_byte.hpp"
#include "datasets/huge_pages.hpp"
#include "datasets/text_feed.hpp"
#include "text/files.hpp"
#include "text/open_file.hpp"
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

bool OverlongCellWatch::overlong(std::string_view next) {
    // Where the run began, counted from the start of `next`: the bytes of it before
    // `next` are known to hold no separator. The byte that would make the run too long
    // is probed, and a separator looked for back from there; in usual text one is a
    // few bytes back, and the next probe is a whole limit further on.
    const auto size = static_cast<std::ptrdiff_t>(next.size());
    const auto limit = static_cast<std::ptrdiff_t>(MAX_RUN_BYTES);
    std::ptrdiff_t start = -static_cast<std::ptrdiff_t>(run_);
    auto is_separator = [&](std::ptrdiff_t i) {
        return SEPARATORS[static_cast<unsigned char>(next[static_cast<std::size_t>(i)])];
    };
    while (size - start > limit) {
        const std::ptrdiff_t floor = std::max<std::ptrdiff_t>(start, 0);
        std::ptrdiff_t q = start + limit + 1;
        while (q > floor && !is_separator(q - 1)) --q;
        if (q == floor) return true;
        start = q;
    }
    // The run that goes on into the next bytes starts after the last separator.
    const std::ptrdiff_t floor = std::max<std::ptrdiff_t>(start, 0);
    std::ptrdiff_t q = size;
    while (q > floor && !is_separator(q - 1)) --q;
    run_ = static_cast<std::size_t>(size - (q > floor ? q : start));
    return false;
}

namespace {

// A double-byte decoding on a thread of its own, publishing its text to a feed as it
// goes; `out` must have room for the table's max_output.
class FedDecoding {
public:
    FedDecoding(const DoubleByteTable& table, std::string& bytes, std::string& out,
                bool release_input)
        : thread_([&, release_input] {
              bool complete = false;
              try {
                  complete = table.decode(bytes, out, release_input ? &released_ : nullptr, &feed_);
              } catch (...) {
                  error_ = std::current_exception();
              }
              feed_.finish(complete);
          }) {}
    ~FedDecoding() {
        if (thread_.joinable()) {
            feed_.cancel();
            thread_.join();
        }
    }
    FedDecoding(const FedDecoding&) = delete;
    FedDecoding& operator=(const FedDecoding&) = delete;

    TextFeed& feed() { return feed_; }

    /// Waits for the end of the decoding; true when the whole input was decoded.
    /// Passes on what the decoder threw.
    bool finish() {
        bool complete = feed_.wait_finished();
        thread_.join();
        if (error_) std::rethrow_exception(error_);
        return complete;
    }
    /// After finish(): whether pages of the input were given back.
    bool released_input() const { return released_ > 0; }

private:
    TextFeed feed_;
    std::size_t released_ = 0;
    std::exception_ptr error_;
    std::thread thread_;
};

// One try of a long double-byte statement, decoded and read on two cores: the rows
// are read from the text the decoder has published so far, and hashed on a third
// thread. As a plain try, it yields nothing when the encoding does not read the bytes;
// its memory then goes to `spare`, and `bytes` are emptied when pages of them were
// given back.
std::optional<Statement> try_fed(std::string& bytes, Encoding encoding,
                                 const DoubleByteTable& table, std::string& spare,
                                 bool release_input) {
    const CsvBounds bounds = csv_bounds_of_bytes(bytes);
    // The text outlives the hasher, which holds views into it until it finishes.
    std::string out;
    out.swap(spare);
    out.clear();
    reserve_huge(out, table.max_output(bytes.size()));
    char* text = out.data();
    Statement statement;
    bool decoded = false;
    bool released = false;
    {
        ContentHasher hasher(ContentHasher::Digest::beside);
        {
            FedDecoding decoding(table, bytes, out, release_input);
            try {
                statement.data = read_csv_fed(
                    text, decoding.feed(), bounds,
                    [&](std::size_t, const CellViews& cells) {
                        if (!has_content(cells)) return false;
                        hasher.add_row(cells);
                        return true;
                    },
                    &statement.headers);
                decoded = decoding.finish();
            } catch (const TextFeed::Abandoned&) {
                decoded = decoding.finish();
            } catch (const CsvError&) {
                // Bytes the encoding does not read are refused as such, whatever the
                // rows read before the fault.
                if (decoding.finish()) throw;
            }
            released = decoding.released_input();
        }
        if (decoded) statement.hash = hasher.finish(statement.headers);
    }
    if (!decoded) {
        spare.swap(out);
        if (released) bytes.clear();
        return std::nullopt;
    }
    statement.data.attach_text(std::move(out));
    statement.encoding = encoding;
    std::string().swap(bytes);
    return statement;
}

// The tries of read_statement. With `read_again`, a try may give the pages of bytes
// behind it back as it decodes, and the bytes are read again after one that fails.
std::optional<Statement> try_encodings(std::string bytes,
                                       const std::function<std::string()>& read_again) {
    bool utf8_refused = false;
    std::string spare;
    // A long text's rows are hashed on a second core while the next ones are read,
    // and a long double-byte text is decoded on one more.
    const bool two_cores = std::thread::hardware_concurrency() != 1;
    for (Encoding encoding : IMPORT_ENCODINGS) {
        // Both UTF-8 readings accept exactly the same bytes.
        if (encoding == Encoding::utf8 && utf8_refused) continue;
        if (bytes.empty() && read_again) bytes = read_again();
        const bool release_input = static_cast<bool>(read_again);

        const DoubleByteTable* table = double_byte_table(encoding);
        if (table && two_cores && bytes.size() >= DIGEST_BESIDE_BYTES) {
            if (auto statement = try_fed(bytes, encoding, *table, spare, release_input))
                return statement;
            continue;
        }

        std::optional<std::string> decoded =
            decode_consuming(bytes, encoding, &spare, release_input);
        if (!decoded) {
            utf8_refused = encoding == Encoding::utf8_sig;
            continue;
        }
        if (decoded->empty()) continue;

        Statement statement;
        statement.encoding = encoding;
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
    text::OpenFile file(path);
    if (!file.is_open() || S_ISDIR(file.status().st_mode)) return text::read_file(path);
    // A pipe would hold the window until a writer ends it; /dev/zero never ends.
    if (!file.is_regular()) throw text::FileError(text::FileError::Kind::not_regular, path);
    const int fd = file.fd();

    std::string bytes;
    auto expected = static_cast<std::size_t>(file.status().st_size);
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
        if (watch.overlong(std::string_view(bytes.data() + size - static_cast<std::size_t>(n),
                                            static_cast<std::size_t>(n))))
            throw CsvError(MAX_CELL_CHARS);
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace moricca::datasets
