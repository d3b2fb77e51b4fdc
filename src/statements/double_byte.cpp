#include "statements/double_byte.hpp"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "statements/huge_pages.hpp"
#include "statements/text_feed.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::statements {

namespace {

enum class Outcome { decoded, incomplete, invalid };

// One iconv call over a whole short input, with a fresh conversion state.
Outcome convert(iconv_t cd, std::string_view input, std::string& output) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[32];
    auto* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    std::size_t result = iconv(cd, &in, &in_left, &out, &out_left);
    if (result == static_cast<std::size_t>(-1))
        return errno == EINVAL ? Outcome::incomplete : Outcome::invalid;
    if (iconv(cd, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1))
        return Outcome::invalid;
    output.assign(buffer, static_cast<std::size_t>(out - buffer));
    return Outcome::decoded;
}

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

bool has_carriage_return(std::uint64_t word) {
    std::uint64_t v = word ^ 0x0D0D0D0D0D0D0D0DULL;
    return ((v - 0x0101010101010101ULL) & ~v & HIGH_BITS) != 0;
}

// glibc's SHIFT_JIS reads 5C and 7E as JIS X 0201 Roman (U+00A5, U+203E); the strict
// reading keeps them ASCII, and JIS X 0208 has no other source of either.
void ascii_yen_and_overline(std::string& utf8) {
    if (utf8 == "\u00A5") utf8 = "\\";
    if (utf8 == "\u203E") utf8 = "~";
}

}  // namespace

DoubleByteTable DoubleByteTable::build(const char* iconv_name, bool ascii_yen,
                                       std::span<const ExtraByte> extra_bytes) {
    iconv_t cd = iconv_open("UTF-8", iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no converter for ") + iconv_name + ": " +
                                 text::errno_text(errno));
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};

    DoubleByteTable table;
    // A character takes at most four bytes of UTF-8; an answer that does not fit, or an
    // empty one, leaves the sequence undefined.
    auto fill = [&](Entry& entry, std::string utf8) {
        if (ascii_yen) ascii_yen_and_overline(utf8);
        if (utf8.empty() || utf8.size() > sizeof entry.utf8) return false;
        entry.length = static_cast<std::uint8_t>(utf8.size());
        std::memcpy(entry.utf8, utf8.data(), utf8.size());
        return true;
    };
    std::string utf8;
    std::uint16_t leads = 0;
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        switch (convert(cd, std::string_view(&byte, 1), utf8)) {
            case Outcome::decoded:
                if (!fill(table.single_[b], utf8)) break;
                table.kind_[b] = utf8.size() == 1 && utf8[0] == byte ? ascii : single;
                break;
            case Outcome::incomplete:
                table.kind_[b] = lead;
                table.lead_index_[b] = leads++;
                break;
            case Outcome::invalid:
                table.kind_[b] = invalid;
                break;
        }
    }
    for (ExtraByte extra : extra_bytes) {
        if (table.kind_[extra.byte] != invalid)
            throw std::runtime_error(std::string(iconv_name) + " already defines a byte");
        utf8.clear();
        text::append_utf8(utf8, extra.code_point);
        fill(table.single_[extra.byte], utf8);
        table.kind_[extra.byte] = single;
    }
    // CR and CR LF become LF, as in every decoder of an import.
    if (table.kind_['\r'] != ascii || table.kind_['\n'] != ascii)
        throw std::runtime_error(std::string(iconv_name) + " does not keep CR and LF");
    table.kind_['\r'] = carriage_return;
    table.ascii_words_ = true;
    for (int b = 0; b < 0x80; ++b)
        if (b != '\r' && table.kind_[b] != ascii) table.ascii_words_ = false;

    table.pairs_.resize(std::size_t{leads} * 256);
    for (int b = 0; b < 256; ++b) {
        if (table.kind_[b] != lead) continue;
        for (int t = 0; t < 256; ++t) {
            char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
            if (convert(cd, std::string_view(pair, 2), utf8) != Outcome::decoded) continue;
            fill(table.pairs_[table.lead_index_[b] * 256u + t], utf8);
        }
    }
    for (const Entry& entry : table.single_)
        table.growth_ = std::max<std::size_t>(table.growth_, entry.length);
    for (const Entry& entry : table.pairs_)
        table.growth_ = std::max<std::size_t>(table.growth_, (entry.length + 1u) / 2);
    return table;
}

const DoubleByteTable& DoubleByteTable::shift_jis() {
    static const DoubleByteTable table = build("SHIFT_JIS", true, {});
    return table;
}

const DoubleByteTable& DoubleByteTable::cp932() {
    // Windows maps these bytes, which glibc leaves undefined, to U+0080 and to
    // characters of the private use area.
    static constexpr ExtraByte EXTRA[] = {{0x80, U'\u0080'},
                                          {0xA0, U'\uF8F0'},
                                          {0xFD, U'\uF8F1'},
                                          {0xFE, U'\uF8F2'},
                                          {0xFF, U'\uF8F3'}};
    static const DoubleByteTable table = build("CP932", false, EXTRA);
    return table;
}

bool DoubleByteTable::decode_run(const unsigned char*& p, const unsigned char* stop,
                                 const unsigned char* end, char*& o) const {
    // Every sequence that starts before `stop` is decoded; one may look at bytes up to
    // `end` (a pair's trail byte, a CR's LF).
    while (p < stop) {
        unsigned char c = *p;
        switch (kind_[c]) {
            case ascii:
                *o++ = static_cast<char>(c);
                ++p;
                // Runs of ASCII (dates, amounts, commas) go eight bytes at a time.
                while (ascii_words_ && stop - p >= 8) {
                    std::uint64_t word;
                    std::memcpy(&word, p, 8);
                    if ((word & HIGH_BITS) || has_carriage_return(word)) break;
                    std::memcpy(o, &word, 8);
                    o += 8;
                    p += 8;
                }
                break;
            case single: {
                const Entry& e = single_[c];
                std::memcpy(o, e.utf8, 4);
                o += e.length;
                ++p;
                break;
            }
            case lead: {
                if (p + 1 == end) return false;
                const Entry& e = pairs_[lead_index_[c] * 256u + p[1]];
                if (e.length == 0) return false;
                std::memcpy(o, e.utf8, 4);
                o += e.length;
                p += 2;
                break;
            }
            case carriage_return:
                *o++ = '\n';
                ++p;
                if (p < end && *p == '\n') ++p;
                break;
            case invalid:
                return false;
        }
    }
    return true;
}

bool DoubleByteTable::decode(std::string_view bytes, std::string& out, std::size_t* released,
                             TextFeed* feed) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const auto* begin = p;
    // Output is made room for chunk by chunk (growth_ bytes per input byte at most, one
    // more input byte where a pair runs past the chunk, and the four a table entry is
    // copied with), so a try that fails early touches little memory. A fed reader
    // sees the text a chunk at a time, so its chunks are smaller.
    const std::size_t chunk_bytes = feed ? FED_CHUNK_BYTES : std::size_t{1} << 20;
    out.clear();
    if (feed) {
        if (out.capacity() < max_output(bytes.size()))
            throw std::logic_error("no room reserved for a fed decoding");
    } else {
        reserve_huge(out, bytes.size() + bytes.size() / 2 + 64);
    }
    std::size_t write = 0;
    if (released) *released = 0;
    while (p < end) {
        std::size_t chunk = std::min<std::size_t>(static_cast<std::size_t>(end - p), chunk_bytes);
        std::size_t need = write + growth_ * (chunk + 1) + sizeof(Entry::utf8);
        // Growing moves the text, which a fed reader must never see; the room reserved
        // for it is enough.
        if (out.capacity() < need) reserve_huge(out, std::max(out.capacity() * 3 / 2, need));
        // Only bytes past what is published are touched here.
        if (out.size() < need) out.resize(need);
        char* o = out.data() + write;
        if (!decode_run(p, p + chunk, end, o)) return false;
        write = static_cast<std::size_t>(o - out.data());
        // Decoding never looks back, so every whole page behind `p` is done with.
        if (released) {
            *released = static_cast<std::size_t>(p - begin);
            release_pages(const_cast<unsigned char*>(begin), *released);
        }
        if (feed) {
            if (feed->cancelled()) return false;
            feed->publish(write);
        }
    }
    out.resize(write);
    return true;
}

DoubleByteTable::FileDecoding DoubleByteTable::decode_file(int fd, std::size_t size,
                                                           std::string& out, TextFeed& feed) const {
    if (out.capacity() < max_output(size))
        throw std::logic_error("no room reserved for a fed decoding");
    out.clear();
    // A piece of the file follows the last byte of the one before when that byte was
    // left for it: a lead byte whose trail is not read yet, or a CR that may have an LF.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[FED_CHUNK_BYTES + 1]);
    std::size_t kept = 0;
    std::size_t total = 0;
    std::size_t write = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer.get() + kept, FED_CHUNK_BYTES);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileDecoding::unread;
        total += static_cast<std::size_t>(n);
        // A file that changed since its size was taken is left to a plain read.
        if (total > size || (n == 0 && total != size)) return FileDecoding::unread;
        const bool last = n == 0;
        const unsigned char* p = buffer.get();
        const unsigned char* end = p + kept + static_cast<std::size_t>(n);
        const unsigned char* stop = last || end == p ? end : end - 1;
        std::size_t need =
            write + growth_ * static_cast<std::size_t>(end - p) + sizeof(Entry::utf8);
        if (out.size() < need) out.resize(need);
        char* o = out.data() + write;
        if (!decode_run(p, stop, end, o)) return FileDecoding::refused;
        write = static_cast<std::size_t>(o - out.data());
        if (feed.cancelled()) return FileDecoding::refused;
        feed.publish(write);
        if (last) break;
        kept = static_cast<std::size_t>(end - p);
        std::memmove(buffer.get(), p, kept);
    }
    out.resize(write);
    return FileDecoding::decoded;
}

}  // namespace moricca::statements
