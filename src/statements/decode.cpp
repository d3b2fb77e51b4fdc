#include "statements/decode.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "statements/double_byte.hpp"
#include "statements/huge_pages.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::statements {

std::string_view encoding_name(Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8_sig:
            return "utf-8-sig";
        case Encoding::utf8:
            return "utf-8";
        case Encoding::shift_jis:
            return "shift-jis";
        case Encoding::cp932:
            return "cp932";
        case Encoding::euc_jp:
            return "euc-jp";
        case Encoding::iso2022_jp:
            return "iso-2022-jp";
        case Encoding::utf16_le:
            return "utf-16-le";
        case Encoding::utf16_be:
            return "utf-16-be";
    }
    return "";
}

std::optional<Encoding> encoding_of_name(std::string_view name) {
    for (Encoding encoding : ALL_ENCODINGS)
        if (encoding_name(encoding) == name) return encoding;
    return std::nullopt;
}

std::optional<Encoding> utf16_by_byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return Encoding::utf16_le;
    if (bytes.starts_with("\xFE\xFF")) return Encoding::utf16_be;
    return std::nullopt;
}

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// What the pass over decoded text must do besides turning CR LF and CR into LF.
enum class Fixup {
    none,
    // glibc's EUC-JP passes the C1 bytes through as U+0080-U+009F, and reads JIS X
    // 0212's tilde (8F A2 B7) as U+FF5E where it stands for "~"; nothing else in
    // glibc's EUC-JP gives U+FF5E.
    euc_jp,
    // glibc's ISO-2022-JP copies escape sequences it does not know into the output.
    refuse_escape,
};

// Rewrites decoded UTF-8 in place, chunk by chunk: each chunk [read, end) is moved
// down to the write position, which never runs ahead of the read position.
class Normaliser {
public:
    explicit Normaliser(Fixup fixup) : fixup_(fixup) {
        special_[static_cast<unsigned char>('\r')] = true;
        if (fixup == Fixup::euc_jp) special_[0xC2] = special_[0xEF] = true;
        if (fixup == Fixup::refuse_escape) special_[0x1B] = true;
    }

    /// Processes [read, end) of `buffer` into `buffer` from `write` on; returns the
    /// new write position, or npos when the text holds a refused character.
    /// Chunks must end on character boundaries.
    std::size_t run(char* buffer, std::size_t write, std::size_t read, std::size_t end) {
        if (after_cr_ && read < end) {
            if (buffer[read] == '\n') ++read;
            after_cr_ = false;
        }
        while (read < end) {
            std::size_t next = find_special(buffer, read, end);
            if (write != read) std::memmove(buffer + write, buffer + read, next - read);
            write += next - read;
            if (next == end) return write;
            auto c = static_cast<unsigned char>(buffer[next]);
            std::size_t left = end - next;
            if (c == '\r') {
                buffer[write++] = '\n';
                read = next + 1;
                if (read == end)
                    after_cr_ = true;
                else if (buffer[read] == '\n')
                    ++read;
                continue;
            }
            if (fixup_ == Fixup::refuse_escape) return std::string::npos;
            if (c == 0xEF) {
                if (left >= 3 && buffer[next + 1] == '\xBD' && buffer[next + 2] == '\x9E') {
                    buffer[write++] = '~';
                    read = next + 3;
                    continue;
                }
                buffer[write++] = buffer[next];
                read = next + 1;
                continue;
            }
            // A C1 control is C2 80 to C2 9F; other characters that start with C2 stay.
            if (left >= 2 && static_cast<unsigned char>(buffer[next + 1]) <= 0x9F)
                return std::string::npos;
            buffer[write++] = buffer[next];
            read = next + 1;
        }
        return write;
    }

private:
    std::size_t find_special(const char* buffer, std::size_t from, std::size_t end) const {
        if (fixup_ == Fixup::none) {
            const void* hit = std::memchr(buffer + from, '\r', end - from);
            return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer) : end;
        }
        while (from < end && !special_[static_cast<unsigned char>(buffer[from])]) ++from;
        return from;
    }

    Fixup fixup_;
    bool special_[256] = {};
    bool after_cr_ = false;
};

class Converter {
public:
    explicit Converter(const char* from) : cd_(iconv_open("UTF-8", from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("no converter for ") + from + ": " +
                                     text::errno_text(errno));
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Input is fed to iconv in chunks so that each stretch of output is normalised while
// it is still in the cache. EUC-JP and ISO-2022-JP yield at most three output bytes
// per input byte; should iconv still run out of room, it says so and gets more.
constexpr std::size_t CHUNK = 1 << 20;
constexpr std::size_t MAX_GROWTH = 3;

// Decodes into `out`, whose memory (perhaps that of an earlier try) is reused.
bool decode_with_iconv(std::string_view bytes, const char* from, Fixup fixup, std::string& out) {
    Converter converter(from);
    Normaliser normaliser(fixup);
    // Room is reserved once and filled chunk by chunk, so a try that fails early
    // touches only the memory it wrote.
    out.clear();
    reserve_huge(out, bytes.size() + bytes.size() / 2 + 64);
    std::size_t write = 0;

    auto* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    auto convert = [&](char** input, std::size_t* input_left) -> int {
        std::size_t chunk = input ? std::min(*input_left, CHUNK) : 0;
        std::size_t need = write + chunk * MAX_GROWTH + 64;
        if (out.capacity() < need)
            reserve_huge(out, std::max(out.capacity() + out.capacity() / 2, need));
        if (out.size() < need) out.resize(need);
        std::size_t chunk_left = chunk;
        char* output = out.data() + write;
        std::size_t out_left = out.size() - write;
        std::size_t result =
            iconv(converter.get(), input, input ? &chunk_left : nullptr, &output, &out_left);
        int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        if (input) *input_left -= chunk - chunk_left;
        std::size_t produced = static_cast<std::size_t>(output - out.data());
        write = normaliser.run(out.data(), write, write, produced);
        if (write == std::string::npos) return EILSEQ;
        return error;
    };

    while (in_left > 0) {
        bool last_chunk = in_left <= CHUNK;
        int error = convert(&in, &in_left);
        if (error == EILSEQ) return false;
        // An incomplete sequence is only a fault at the very end of the input.
        if (error == EINVAL && last_chunk) return false;
        if (error != 0 && error != EINVAL && error != E2BIG)
            throw std::runtime_error(std::string("decoding failed: ") + text::errno_text(error));
    }
    if (convert(nullptr, nullptr) != 0) return false;
    out.resize(write);
    return true;
}

std::optional<std::string> decode_utf8_in_place(std::string& bytes, bool drop_bom) {
    if (!text::is_valid_utf8(bytes)) return std::nullopt;
    std::size_t start = drop_bom && std::string_view(bytes).starts_with(BOM) ? BOM.size() : 0;
    if (start == bytes.size()) return std::string();
    Normaliser normaliser(Fixup::none);
    std::size_t end = normaliser.run(bytes.data(), 0, start, bytes.size());
    std::string text = std::move(bytes);
    bytes.clear();
    text.resize(end);
    return text;
}

}  // namespace

std::optional<std::string> decode_consuming(std::string& bytes, Encoding encoding,
                                            std::string* spare, bool release_input) {
    if (encoding == Encoding::utf8_sig) return decode_utf8_in_place(bytes, true);
    if (encoding == Encoding::utf8) return decode_utf8_in_place(bytes, false);

    std::string out;
    if (spare) out.swap(*spare);
    bool decoded = false;
    std::size_t released = 0;
    switch (encoding) {
        case Encoding::shift_jis:
        case Encoding::cp932:
            decoded = double_byte_table(encoding)->decode(bytes, out,
                                                          release_input ? &released : nullptr);
            break;
        case Encoding::euc_jp:
            decoded = decode_with_iconv(bytes, "EUC-JP", Fixup::euc_jp, out);
            break;
        case Encoding::iso2022_jp:
            decoded = decode_with_iconv(bytes, "ISO-2022-JP", Fixup::refuse_escape, out);
            break;
        case Encoding::utf16_le:
        case Encoding::utf16_be:
            // Without its byte-order mark, a UTF-16 text is not told from other bytes.
            decoded = utf16_by_byte_order_mark(bytes) == encoding &&
                      decode_with_iconv(std::string_view(bytes).substr(2),
                                        encoding == Encoding::utf16_le ? "UTF-16LE" : "UTF-16BE",
                                        Fixup::none, out);
            break;
        default:
            break;
    }
    if (!decoded) {
        if (spare) spare->swap(out);
        if (released > 0) bytes.clear();
        return std::nullopt;
    }
    if (!out.empty()) std::string().swap(bytes);
    return out;
}

const DoubleByteTable* double_byte_table(Encoding encoding) {
    if (encoding == Encoding::shift_jis) return &DoubleByteTable::shift_jis();
    if (encoding == Encoding::cp932) return &DoubleByteTable::cp932();
    return nullptr;
}

std::optional<std::string> decode(std::string_view bytes, Encoding encoding) {
    std::string copy(bytes);
    return decode_consuming(copy, encoding);
}

}  // namespace moricca::statements
