#pragma once
// Table decoding of the two double-byte encodings, Shift_JIS and CP932. Every one- and
// two-byte sequence is decoded once by glibc iconv when a table is first used, so the
// table answers what iconv answers, at several times its speed. CP932 adds the five
// single bytes that iconv refuses (80, A0, FD, FE, FF; see cp932()).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moricca::statements {

class TextFeed;

class DoubleByteTable {
public:
    /// The strict Shift_JIS table (5C and 7E read as ASCII). Throws std::runtime_error
    /// when iconv lacks the converter.
    static const DoubleByteTable& shift_jis();
    /// The CP932 table; throws as shift_jis(). Besides what iconv decodes, it reads
    /// the single bytes 80 as U+0080, A0 as U+F8F0 and FD, FE, FF as U+F8F1, U+F8F2,
    /// U+F8F3, as Windows does.
    static const DoubleByteTable& cp932();

    /// Decodes into `out` (UTF-8 with LF line ends; its earlier memory is reused);
    /// false at the first sequence the encoding does not define (an unfinished one at
    /// the end included). With `released`, the pages of input already decoded are
    /// given back to the system as decoding goes on (they then read as zeros), so the
    /// input and the output are not held in full at once, and `*released` says how
    /// many leading bytes of input may have been given back (0: the input is whole).
    /// With `feed`, what is decoded is published there chunk by chunk, so another
    /// thread can read it as it comes: `out` must have room for max_output() bytes
    /// then, so that it never moves, and decoding stops early (false) when the feed is
    /// cancelled. The feed is not finished here.
    bool decode(std::string_view bytes, std::string& out, std::size_t* released = nullptr,
                TextFeed* feed = nullptr) const;
    /// How decode_file ended.
    enum class FileDecoding {
        decoded,  ///< every byte was decoded
        refused,  ///< as decode() returns false
        unread,   ///< a read failed, or the file did not hold exactly the bytes expected
    };
    /// Decodes the `size` bytes that `fd` reads from where it stands, a piece at a
    /// time, into `out`, publishing to `feed` as decode() does with one (`out` must
    /// have room for max_output(size) bytes).
    FileDecoding decode_file(int fd, std::size_t size, std::string& out, TextFeed& feed) const;
    /// The most bytes of output `input_bytes` bytes can decode to, with the room the
    /// decoder writes past its output.
    std::size_t max_output(std::size_t input_bytes) const {
        return growth_ * (input_bytes + 1) + sizeof(Entry::utf8);
    }

private:
    /// Input bytes decoded between two publications to a feed.
    static constexpr std::size_t FED_CHUNK_BYTES = std::size_t{1} << 18;
    enum Kind : std::uint8_t { invalid, ascii, single, lead, carriage_return };
    struct Entry {
        std::uint8_t length = 0;  ///< 0: not defined
        char utf8[4] = {};
    };

    struct ExtraByte {
        unsigned char byte;
        char32_t code_point;
    };
    /// Decodes the sequences that start in [p, stop) to `o`, reading no further than
    /// `end`; advances both. False at one the encoding does not define, or at a lead
    /// byte that `end` cuts from its trail byte.
    bool decode_run(const unsigned char*& p, const unsigned char* stop, const unsigned char* end,
                    char*& o) const;
    static DoubleByteTable build(const char* iconv_name, bool ascii_yen,
                                 std::span<const ExtraByte> extra_bytes);

    std::array<Kind, 256> kind_{};
    std::array<Entry, 256> single_{};
    std::array<std::uint16_t, 256> lead_index_{};
    std::vector<Entry> pairs_;  ///< lead_index * 256 + trail byte
    bool ascii_words_ = false;  ///< every byte below 80 but CR stands for itself
    /// The most output bytes per input byte, over every sequence the table defines.
    std::size_t growth_ = 1;
};

}  // namespace moricca::statements
