/*
 * Narrows byte ranges to the whole pages inside them and passes these to madvise, whose result is
 * ignored.
 */
#include "statements/huge_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace moricca::statements {

namespace {
constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
}  // namespace

void advise_huge_pages(const void* data, std::size_t size) {
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    std::uintptr_t last = (begin + size) & ~(HUGE_PAGE - 1);
    // Without a whole page inside the range, last can even lie below first, and the length would
    // wrap.
    if (last <= first) return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void release_pages(void* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounded inward, since a partly covered page also holds bytes outside the range. With
    // 4096-byte pages, [5000, 13000) releases [8192, 12288).
    std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    std::uintptr_t last = (begin + size) & ~(page - 1);
    if (last <= first) return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void reserve_huge(std::string& buffer, std::size_t size) {
    buffer.reserve(size);
    advise_huge_pages(buffer.data(), buffer.capacity());
}

}  // namespace moricca::statements
