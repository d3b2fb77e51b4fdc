#pragma once
// Large buffers of an import. Touching fresh memory page by page costs more than
// decoding into it on virtual machines where every page fault is a trip to the
// hypervisor; huge pages cut the faults of a 100 MB buffer from 25,000 to about 50.

#include <cstddef>
#include <string>

namespace moricca::statements {

/// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge
/// pages once they are touched. Only advice: nothing changes where it is not supported.
void advise_huge_pages(const void* data, std::size_t size);

/// Gives the whole pages inside [data, data + size) back to the system; they read as
/// zero bytes when touched again. For memory whose contents are no longer needed.
void release_pages(void* data, std::size_t size);

/// Reserves room for `size` bytes in `buffer` (without touching it) and advises huge
/// pages for it.
void reserve_huge(std::string& buffer, std::size_t size);

}  // namespace moricca::statements
