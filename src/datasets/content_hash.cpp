#include "datasets/content_hash.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "text/unicode.hpp"

namespace moricca::datasets {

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
        room(1);
        buffer_[used_++] = '"';
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        const auto* end = p + s.size();
        while (p < end) {
            unsigned char c = *p;
            if (PLAIN.plain[c]) {
                const auto* run = p;
                while (p < end && PLAIN.plain[*p]) ++p;
                raw(std::string_view(reinterpret_cast<const char*>(run),
                                     static_cast<std::size_t>(p - run)));
                continue;
            }
            room(12);
            if (c < 0x80) {
                ++p;
                switch (c) {
                    case '"':
                        put('\\', '"');
                        break;
                    case '\\':
                        put('\\', '\\');
                        break;
                    case '\b':
                        put('\\', 'b');
                        break;
                    case '\f':
                        put('\\', 'f');
                        break;
                    case '\n':
                        put('\\', 'n');
                        break;
                    case '\r':
                        put('\\', 'r');
                        break;
                    case '\t':
                        put('\\', 't');
                        break;
                    default:
                        unit(c);
                        break;
                }
                continue;
            }
            // Malformed UTF-8 (which a decoded statement never holds) counts as U+FFFD
            // one byte at a time, so any input hashes.
            char32_t cp;
            std::size_t length = text::decode_utf8(p, end, cp);
            if (length == 0) {
                cp = 0xFFFD;
                length = 1;
            }
            p += length;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                unit(0xD800 + (cp >> 10));
                unit(0xDC00 + (cp & 0x3FF));
            } else {
                unit(cp);
            }
        }
        room(1);
        buffer_[used_++] = '"';
    }

    void finish() { drain(); }

private:
    void room(std::size_t n) {
        if (sizeof buffer_ - used_ < n) drain();
    }
    void drain() {
        if (used_ > 0) flush_(buffer_, used_);
        used_ = 0;
    }
    void put(char a, char b) {
        buffer_[used_++] = a;
        buffer_[used_++] = b;
    }
    void unit(char32_t u) {
        char* o = buffer_ + used_;
        o[0] = '\\';
        o[1] = 'u';
        std::memcpy(o + 2, HEX_PAIRS.pairs[(u >> 8) & 0xFF], 2);
        std::memcpy(o + 4, HEX_PAIRS.pairs[u & 0xFF], 2);
        used_ += 6;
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

struct Md5Flush {
    EVP_MD_CTX* ctx;
    bool* ok;
    void operator()(const char* bytes, std::size_t size) const {
        *ok = *ok && EVP_DigestUpdate(ctx, bytes, size) == 1;
    }
};

}  // namespace

struct ContentHasher::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = true;
    bool first_row = true;
    Writer<Md5Flush> writer{Md5Flush{ctx, &ok}};
    ~State() { EVP_MD_CTX_free(ctx); }
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    state_->writer.raw(OPENING);
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::add_row(std::span<const std::string_view> cells) {
    write_row(state_->writer, cells, state_->first_row);
    state_->first_row = false;
}

void ContentHasher::add_row(const CellViews& cells) {
    write_row(state_->writer, cells, state_->first_row);
    state_->first_row = false;
}

std::string ContentHasher::finish(std::span<const std::string> headers) {
    write_headers(state_->writer, headers);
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

}  // namespace moricca::datasets
