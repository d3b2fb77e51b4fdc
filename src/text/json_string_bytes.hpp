#pragma once
// The bytes a JSON string cannot hold as themselves, found many at a time; shared by
// the reader of project files and their writer.

#include <bit>
#include <cstdint>
#include <cstring>

namespace moricca::text {

/// The first byte in [p, end) that is '"', '\\' or a control character below 0x20,
/// or `end` when there is none.
inline const char* find_json_special(const char* p, const char* end) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A byte sets its high bit in `hits` when it is below 0x20 or equal to
            // '"' or '\\'; borrows only ever mark bytes above a true hit, so the
            // lowest mark is exact.
            std::uint64_t quote = word ^ (ONES * '"');
            std::uint64_t backslash = word ^ (ONES * '\\');
            std::uint64_t hits =
                ((word - ONES * 0x20) | (quote - ONES) | (backslash - ONES)) & ~word & HIGHS;
            if (hits) return p + std::countr_zero(hits) / 8;
            p += 8;
        }
    }
    while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
    return p;
}

}  // namespace moricca::text
