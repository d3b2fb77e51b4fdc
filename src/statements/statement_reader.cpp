#include "statements/statement_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "statements/content_hash.hpp"
#include "statements/csv_reader.hpp"
#include "statements/double_byte.hpp"
#include "statements/huge_pages.hpp"
#include "statements/text_feed.hpp"
#include "text/files.hpp"
#include "text/open_file.hpp"
#include "text/unicode.hpp"

namespace moricca::statements {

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

// A decoding on a thread of its own, publishing its text to a feed as it goes; `job`
// decodes into the feed and says whether it decoded the whole input.
class FedDecoding {
public:
    explicit FedDecoding(std::function<bool(TextFeed&)> job)
        : thread_([this, job = std::move(job)] {
              bool complete = false;
              try {
                  complete = job(feed_);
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

private:
    TextFeed feed_;
    std::exception_ptr error_;
    std::thread thread_;
};

// One try of a long double-byte statement, decoded and read on two cores: `decode`
// runs on a thread of its own and decodes into the text, which is reserved for
// `max_text` bytes, publishing as it goes; the rows are read from what it has
// published so far, within `bounds`, and hashed on further threads. As a plain try,
// it yields nothing when the encoding does not read the input; its memory then goes
// to `spare`.
std::optional<Statement> read_fed(Encoding encoding, std::size_t max_text, CsvBounds bounds,
                                  std::string& spare,
                                  const std::function<bool(std::string&, TextFeed&)>& decode) {
    // The text outlives the hasher, which holds views into it until it finishes.
    std::string out;
    out.swap(spare);
    out.clear();
    reserve_huge(out, max_text);
    char* text = out.data();
    Statement statement;
    bool decoded = false;
    {
        ContentHasher hasher(ContentHasher::Digest::beside);
        {
            FedDecoding decoding([&](TextFeed& feed) { return decode(out, feed); });
            try {
                statement.data = read_csv_fed(
                    text, decoding.feed(), bounds,
                    [&](std::size_t index, const CellViews& cells) {
                        if (!has_content(cells)) return false;
                        hasher.add_row(cells);
                        if (statement.row_lines.size() < HEADING_SEARCH_LINES)
                            statement.row_lines.push_back(index);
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
        }
        if (decoded) statement.hash = hasher.finish(statement.headers);
    }
    if (!decoded) {
        spare.swap(out);
        return std::nullopt;
    }
    statement.data.attach_text(std::move(out));
    statement.encoding = encoding;
    return statement;
}

// read_fed over bytes in memory; `bytes` are emptied when pages of them were given
// back, or when the try succeeds.
std::optional<Statement> try_fed(std::string& bytes, Encoding encoding,
                                 const DoubleByteTable& table, std::string& spare,
                                 bool release_input) {
    std::size_t released = 0;
    std::optional<Statement> statement =
        read_fed(encoding, table.max_output(bytes.size()), csv_bounds_of_bytes(bytes), spare,
                 [&](std::string& out, TextFeed& feed) {
                     return table.decode(bytes, out, release_input ? &released : nullptr, &feed);
                 });
    if (statement)
        std::string().swap(bytes);
    else if (released > 0)
        bytes.clear();
    return statement;
}

// What a first read through a long statement file tells before it is decoded.
struct FileSurvey {
    std::size_t size = 0;
    CsvBounds bounds;
};

// Reads a long statement file once through a small buffer, from the page cache when
// it was just written or read, counting its separators and watching for an overlong
// cell (CsvError). nullopt when its start may be UTF-8 or it does not read through.
std::optional<FileSurvey> survey_file(int fd) {
    constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
    std::unique_ptr<char[]> buffer(new char[PIECE_BYTES]);
    OverlongCellWatch watch;
    std::size_t size = 0;
    std::size_t lines = 0;
    std::size_t commas = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer.get(), PIECE_BYTES);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        const std::string_view piece(buffer.get(), static_cast<std::size_t>(n));
        // A sequence that is not UTF-8 with four bytes of the piece after its start
        // refuses the whole file as UTF-8, whatever follows.
        if (size == 0 && text::valid_utf8_prefix(piece) + 4 > piece.size()) return std::nullopt;
        if (watch.overlong(piece)) throw CsvError(MAX_CELL_CHARS);
        const CsvBounds counted = csv_bounds_of_bytes(piece);
        lines += counted.rows - 1;
        commas += counted.cells - counted.rows;
        size += piece.size();
    }
    return FileSurvey{size, {lines + 1, lines + commas + 1}};
}

// The double-byte tries of a long statement file that is not UTF-8, each decoding
// straight from the file, so its bytes are never held whole. `next_try` is left at
// the first encoding still to try; it stays at the one that was being tried when the
// file did not read through (it changed, or a read failed).
std::optional<Statement> try_file_fed(const std::filesystem::path& path, std::size_t& next_try) {
    text::OpenFile file(path);
    if (!file.is_open() || !file.is_regular() ||
        static_cast<std::size_t>(file.status().st_size) < DIGEST_BESIDE_BYTES)
        return std::nullopt;
    std::optional<FileSurvey> survey = survey_file(file.fd());
    if (!survey) return std::nullopt;
    std::string spare;
    for (; next_try < IMPORT_ENCODINGS.size(); ++next_try) {
        const Encoding encoding = IMPORT_ENCODINGS[next_try];
        // Neither UTF-8 reading takes the file.
        if (encoding == Encoding::utf8_sig || encoding == Encoding::utf8) continue;
        const DoubleByteTable* table = double_byte_table(encoding);
        if (!table || ::lseek(file.fd(), 0, SEEK_SET) != 0) break;
        DoubleByteTable::FileDecoding outcome = DoubleByteTable::FileDecoding::refused;
        std::optional<Statement> statement =
            read_fed(encoding, table->max_output(survey->size), survey->bounds, spare,
                     [&](std::string& out, TextFeed& feed) {
                         outcome = table->decode_file(file.fd(), survey->size, out, feed);
                         return outcome == DoubleByteTable::FileDecoding::decoded;
                     });
        if (statement) return statement;
        if (outcome == DoubleByteTable::FileDecoding::unread) break;
    }
    return std::nullopt;
}

// A decoded text read as a statement.
Statement read_decoded(std::string decoded, Encoding encoding, char separator) {
    Statement statement;
    statement.encoding = encoding;
    statement.separator = separator;
    ContentHasher hasher(decoded.size() >= DIGEST_BESIDE_BYTES ? ContentHasher::Digest::beside
                                                               : ContentHasher::Digest::here);
    // A text that is not empty has a first row, the header.
    statement.data = read_csv(
        std::move(decoded),
        [&](std::size_t index, const CellViews& cells) {
            if (!has_content(cells)) return false;
            hasher.add_row(cells);
            if (statement.row_lines.size() < HEADING_SEARCH_LINES)
                statement.row_lines.push_back(index);
            return true;
        },
        &statement.headers, separator);
    statement.hash = hasher.finish(statement.headers);
    return statement;
}

// The tries of read_statement. With `read_again`, a try may give the pages of bytes
// behind it back as it decodes, and the bytes are read again after one that fails.
std::optional<Statement> try_encodings(std::string bytes,
                                       const std::function<std::string()>& read_again,
                                       std::size_t first_try = 0) {
    bool utf8_refused = false;
    std::string spare;
    // A long text's rows are hashed on a second core while the next ones are read,
    // and a long double-byte text is decoded on one more.
    const bool two_cores = std::thread::hardware_concurrency() != 1;
    for (std::size_t i = first_try; i < IMPORT_ENCODINGS.size(); ++i) {
        const Encoding encoding = IMPORT_ENCODINGS[i];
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
        return read_decoded(std::move(*decoded), encoding, ',');
    }
    // Only once every encoding above has failed, so that no file they read changes.
    if (bytes.empty() && read_again) bytes = read_again();
    if (auto utf16 = utf16_by_byte_order_mark(bytes))
        if (auto decoded = decode_consuming(bytes, *utf16); decoded && !decoded->empty()) {
            // Chosen before the call: its text parameter may be moved into first.
            const char separator = suggested_separator(*decoded);
            return read_decoded(std::move(*decoded), *utf16, separator);
        }
    return std::nullopt;
}

// The tries of read_statement with choices made: each encoding chosen (or, without a
// choice, every encoding) in turn, with the separator chosen or suggested.
std::optional<Statement> try_chosen(const std::string& bytes, const ReadChoices& choices) {
    for (Encoding encoding : ALL_ENCODINGS) {
        if (choices.encoding && encoding != *choices.encoding) continue;
        std::string copy = bytes;
        std::optional<std::string> decoded = decode_consuming(copy, encoding);
        if (!decoded || decoded->empty()) continue;
        const bool utf16 = encoding == Encoding::utf16_le || encoding == Encoding::utf16_be;
        const char separator =
            choices.separator.value_or(utf16 ? suggested_separator(*decoded) : ',');
        return read_decoded(std::move(*decoded), encoding, separator);
    }
    return std::nullopt;
}
}  // namespace

char suggested_separator(std::string_view text) {
    std::string_view first = text.substr(0, text.find('\n'));
    auto tabs = std::count(first.begin(), first.end(), '\t');
    auto commas = std::count(first.begin(), first.end(), ',');
    return tabs > commas ? '\t' : ',';
}

std::optional<Statement> read_statement(std::string bytes, const ReadChoices& choices) {
    if (!choices.empty()) return try_chosen(bytes, choices);
    return try_encodings(std::move(bytes), {});
}

std::optional<Statement> read_statement_file(const std::filesystem::path& path,
                                             const ReadChoices& choices) {
    if (!choices.empty()) return try_chosen(read_statement_bytes(path), choices);
    // The file's bytes and their decoded text are never held in full at once.
    std::size_t next_try = 0;
    if (std::thread::hardware_concurrency() != 1)
        if (auto statement = try_file_fed(path, next_try)) return statement;
    return try_encodings(
        read_statement_bytes(path), [&] { return read_statement_bytes(path); }, next_try);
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

}  // namespace moricca::statements
