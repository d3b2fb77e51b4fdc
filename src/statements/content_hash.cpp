#include "statements/content_hash.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "statements/block_relay.hpp"
#include "text/unicode.hpp"

namespace moricca::statements {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// The two lower-case hexadecimal digits of every byte.
struct HexPairs {
    char pairs[256][2] = {};
    constexpr HexPairs() {
        for (int b = 0; b < 256; ++b) {
            pairs[b][0] = HEX[b >> 4];
            pairs[b][1] = HEX[b & 15];
        }
    }
};
constexpr HexPairs HEX_PAIRS;

// Bytes that stand for themselves inside a quoted text.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes() {
        for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes PLAIN;

// Writes the hashed text through a fixed buffer into `flush(data, size)`.
template <class Flush>
class Writer {
public:
    explicit Writer(Flush flush) : flush_(std::move(flush)) {}

    void raw(std::string_view s) {
        while (!s.empty()) {
            if (used_ == sizeof buffer_) drain();
            std::size_t n = std::min(s.size(), sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, s.data(), n);
            used_ += n;
            s.remove_prefix(n);
        }
    }

    void quoted(std::string_view s) {
        // Every byte becomes at most six: a control byte or a lone byte of bad UTF-8
        // is one \uXXXX, a three-byte character one and a four-byte one two.
        const std::size_t most = 6 * s.size() + 2;
        if (sizeof buffer_ - used_ < most && most <= sizeof buffer_) drain();
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        const auto* end = p + s.size();
        if (sizeof buffer_ - used_ >= most) {
            // The usual cell: written without checking the room as it goes.
            char* o = buffer_ + used_;
            *o++ = '"';
            while (p < end) {
                if (PLAIN.plain[*p]) {
                    do *o++ = static_cast<char>(*p++);
                    while (p < end && PLAIN.plain[*p]);
                } else {
                    o = escape(p, end, o);
                }
            }
            *o++ = '"';
            used_ = static_cast<std::size_t>(o - buffer_);
            return;
        }
        room(1);
        buffer_[used_++] = '"';
        while (p < end) {
            if (PLAIN.plain[*p]) {
                const auto* run = p;
                while (p < end && PLAIN.plain[*p]) ++p;
                raw(std::string_view(reinterpret_cast<const char*>(run),
                                     static_cast<std::size_t>(p - run)));
                continue;
            }
            room(12);
            used_ = static_cast<std::size_t>(escape(p, end, buffer_ + used_) - buffer_);
        }
        room(1);
        buffer_[used_++] = '"';
    }

    void finish() { drain(); }

private:
    // Writes the escape of the character at `p`, which is not a plain byte, at `o`
    // (at most twelve bytes), moves `p` past it and returns the end of what it wrote.
    static char* escape(const unsigned char*& p, const unsigned char* end, char* o) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            switch (c) {
                case '"':
                    return put(o, '\\', '"');
                case '\\':
                    return put(o, '\\', '\\');
                case '\b':
                    return put(o, '\\', 'b');
                case '\f':
                    return put(o, '\\', 'f');
                case '\n':
                    return put(o, '\\', 'n');
                case '\r':
                    return put(o, '\\', 'r');
                case '\t':
                    return put(o, '\\', 't');
                default:
                    return unit(o, c);
            }
        }
        // Japanese text is almost all three-byte characters below U+10000 whose lead
        // byte alone rules out overlongs and surrogates; they are turned into \uXXXX
        // here without the general decoder's call.
        if (end - p >= 3 && c >= 0xE1 && c <= 0xEF && c != 0xED && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            o = unit(o, (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
            return o;
        }
        // Malformed UTF-8 (which a decoded statement never holds) counts as U+FFFD one
        // byte at a time, so any input hashes.
        char32_t cp;
        std::size_t length = text::decode_utf8(p, end, cp);
        if (length == 0) {
            cp = 0xFFFD;
            length = 1;
        }
        p += length;
        if (cp < 0x10000) return unit(o, cp);
        cp -= 0x10000;
        o = unit(o, 0xD800 + (cp >> 10));
        return unit(o, 0xDC00 + (cp & 0x3FF));
    }

    static char* put(char* o, char a, char b) {
        o[0] = a;
        o[1] = b;
        return o + 2;
    }

    static char* unit(char* o, char32_t u) {
        o[0] = '\\';
        o[1] = 'u';
        std::memcpy(o + 2, HEX_PAIRS.pairs[(u >> 8) & 0xFF], 2);
        std::memcpy(o + 4, HEX_PAIRS.pairs[u & 0xFF], 2);
        return o + 6;
    }

    void room(std::size_t n) {
        if (sizeof buffer_ - used_ < n) drain();
    }
    void drain() {
        if (used_ > 0) flush_(buffer_, used_);
        used_ = 0;
    }

    Flush flush_;
    char buffer_[1 << 16];
    std::size_t used_ = 0;
};

// The document is written in three parts, so that rows can be hashed as they are read.
constexpr std::string_view OPENING = "{\"data\": [";
constexpr std::string_view BEFORE_HEADERS = "], \"headers\": [";
constexpr std::string_view CLOSING = "]}";

template <class Flush, class Cells>
void write_row(Writer<Flush>& writer, const Cells& cells, bool first_row) {
    writer.raw(first_row ? "[" : ", [");
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) writer.raw(", ");
        first = false;
        writer.quoted(cell);
    }
    writer.raw("]");
}

template <class Flush>
void write_headers(Writer<Flush>& writer, std::span<const std::string> headers) {
    writer.raw(BEFORE_HEADERS);
    bool first = true;
    for (const auto& header : headers) {
        if (!first) writer.raw(", ");
        first = false;
        writer.quoted(header);
    }
    writer.raw(CLOSING);
    writer.finish();
}

template <class Flush>
void write_hash_text(std::span<const std::string> headers, const Table& data,
                     Writer<Flush>& writer) {
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < data.row_count(); ++r) {
        cells.clear();
        for (std::size_t c = 0; c < data.cell_count(r); ++c) cells.push_back(data.cell(r, c));
        write_row(writer, cells, r == 0);
    }
    write_headers(writer, headers);
}

// Digests the hashed text on a thread of its own, in order: the writer's flushes are
// gathered into blocks of a quarter of a mebibyte, so that writing the text and
// digesting it share the work of a long statement's rows between two cores.
class DigestThread {
public:
    DigestThread(EVP_MD_CTX* ctx, bool& ok)
        : relay_([](Block& block) { block.bytes = std::make_unique<char[]>(BLOCK_BYTES); },
                 [ctx, &ok](Block& block) {
                     ok = ok && EVP_DigestUpdate(ctx, block.bytes.get(), block.size) == 1;
                     block.size = 0;
                 }) {}

    void add(const char* bytes, std::size_t size) {
        while (size > 0) {
            Block& block = relay_.filling();
            std::size_t n = std::min(size, BLOCK_BYTES - block.size);
            std::memcpy(block.bytes.get() + block.size, bytes, n);
            block.size += n;
            bytes += n;
            size -= n;
            if (block.size == BLOCK_BYTES) relay_.hand_over();
        }
    }

    /// Digests what is left and waits until everything added is digested.
    void finish() {
        if (relay_.filling().size > 0) relay_.hand_over();
        relay_.wait_idle();
    }

private:
    static constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 18;
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    BlockRelay<Block, 4> relay_;
};

struct Md5Flush {
    EVP_MD_CTX* ctx;
    bool* ok;
    /// Where the digest is made when it is made on a thread of its own.
    std::unique_ptr<DigestThread>* beside;
    void operator()(const char* bytes, std::size_t size) const {
        if (*beside)
            (*beside)->add(bytes, size);
        else
            *ok = *ok && EVP_DigestUpdate(ctx, bytes, size) == 1;
    }
};

// Writes rows handed over as cell views, on a thread of its own: the reader copies
// each row's views into a block and goes on reading while full blocks are written out
// here. A row longer than a block continues in the next one.
class RowThread {
public:
    RowThread(Writer<Md5Flush>& writer, bool& first_row)
        : writer_(writer),
          first_row_(first_row),
          relay_([](Block& block) { block.cells.reserve(BLOCK_CELLS); },
                 [this](Block& block) {
                     write(block);
                     block.cells.clear();
                     block.row_starts.clear();
                 }) {}

    template <class Cells>
    void add(const Cells& cells) {
        Block* block = &relay_.filling();
        block->row_starts.push_back(block->cells.size());
        for (std::string_view cell : cells) {
            if (block->cells.size() == BLOCK_CELLS) {
                relay_.hand_over();
                block = &relay_.filling();
            }
            block->cells.push_back(cell);
        }
    }

    /// Writes what is left and waits until every row is written; ends the open row.
    void finish() {
        relay_.hand_over();
        relay_.wait_idle();
        if (in_row_) writer_.raw("]");
        in_row_ = false;
    }

private:
    static constexpr std::size_t BLOCK_CELLS = std::size_t{1} << 14;
    struct Block {
        std::vector<std::string_view> cells;
        /// Where each row that begins in this block begins in `cells`.
        std::vector<std::size_t> row_starts;
    };

    // The rows of one block, as write_row writes them; a row is closed when the next
    // one begins, so one may run on from block to block.
    void write(const Block& block) {
        std::size_t next_row = 0;
        auto begin_rows_at = [&](std::size_t i) {
            for (; next_row < block.row_starts.size() && block.row_starts[next_row] == i;
                 ++next_row) {
                if (in_row_) writer_.raw("]");
                writer_.raw(first_row_ ? "[" : ", [");
                first_row_ = false;
                in_row_ = true;
                first_cell_ = true;
            }
        };
        for (std::size_t i = 0; i < block.cells.size(); ++i) {
            begin_rows_at(i);
            if (!first_cell_) writer_.raw(", ");
            first_cell_ = false;
            writer_.quoted(block.cells[i]);
        }
        begin_rows_at(block.cells.size());
    }

    Writer<Md5Flush>& writer_;
    bool& first_row_;
    // Used by the thread only, and by finish() once it has stopped writing.
    bool in_row_ = false;
    bool first_cell_ = true;
    // Last, so that its thread starts after the rest is made and stops before it goes.
    BlockRelay<Block> relay_;
};

}  // namespace

struct ContentHasher::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = true;
    bool first_row = true;
    std::unique_ptr<DigestThread> digest;
    Writer<Md5Flush> writer{Md5Flush{ctx, &ok, &digest}};
    std::unique_ptr<RowThread> beside;
    ~State() {
        // The row thread writes into the digest's thread, which digests into ctx.
        beside.reset();
        digest.reset();
        EVP_MD_CTX_free(ctx);
    }
};

ContentHasher::ContentHasher(Digest digest) : state_(std::make_unique<State>()) {
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    state_->writer.raw(OPENING);
    if (digest == Digest::beside) {
        state_->digest = std::make_unique<DigestThread>(state_->ctx, state_->ok);
        state_->beside = std::make_unique<RowThread>(state_->writer, state_->first_row);
    }
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::add_row(std::span<const std::string_view> cells) {
    if (state_->beside) return state_->beside->add(cells);
    write_row(state_->writer, cells, state_->first_row);
    state_->first_row = false;
}

void ContentHasher::add_row(const CellViews& cells) {
    if (state_->beside) return state_->beside->add(cells);
    write_row(state_->writer, cells, state_->first_row);
    state_->first_row = false;
}

std::string ContentHasher::finish(std::span<const std::string> headers) {
    if (state_->beside) {
        state_->beside->finish();
        state_->beside.reset();
    }
    write_headers(state_->writer, headers);
    if (state_->digest) {
        state_->digest->finish();
        state_->digest.reset();
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!state_->ok || EVP_DigestFinal_ex(state_->ctx, md, &length) != 1)
        throw std::runtime_error("MD5 digest failed");
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += HEX[md[i] >> 4];
        hex += HEX[md[i] & 0xF];
    }
    return hex;
}

std::string calculate_file_hash(const std::vector<std::string>& headers, const Table& data) {
    ContentHasher hasher;
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < data.row_count(); ++r) {
        cells.clear();
        for (std::size_t c = 0; c < data.cell_count(r); ++c) cells.push_back(data.cell(r, c));
        hasher.add_row(cells);
    }
    return hasher.finish(headers);
}

std::string content_hash_text(const std::vector<std::string>& headers, const Table& data) {
    std::string text;
    auto append = [&](const char* bytes, std::size_t size) { text.append(bytes, size); };
    auto writer = std::make_unique<Writer<decltype(append)>>(append);
    writer->raw(OPENING);
    write_hash_text(headers, data, *writer);
    return text;
}

}  // namespace moricca::statements
