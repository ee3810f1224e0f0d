#include "LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace kiva::platform {

void adviseLargePages(void *begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kLargePageBytes - 1);
    // A refusal (no large pages on this system) leaves ordinary pages.
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

LargePageBuffer::LargePageBuffer(std::size_t bytes)
{
    // Below half a large page, a large one would only cost more to clear.
    if (bytes < kLargePageBytes / 2) {
        data_.reset(static_cast<char *>(std::malloc(bytes ? bytes : 1)));
        return;
    }
    const std::size_t rounded = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    data_.reset(static_cast<char *>(std::aligned_alloc(kLargePageBytes, rounded)));
    if (data_)
        adviseLargePages(data_.get(), rounded);
}

} // namespace kiva::platform
