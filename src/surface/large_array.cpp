#include "surface/large_array.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Demo {

#if defined(__linux__)

namespace {

constexpr std::size_t hugePageBytes = largeBlockBytes;
constexpr std::size_t mappedFromBytes = std::size_t{256} << 10;

std::size_t roundUp(std::size_t bytes, std::size_t step) { return (bytes + step - 1) / step * step; }

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
    if (bytes < mappedFromBytes) return ::operator new(bytes);
    if (bytes > static_cast<std::size_t>(-1) - 2 * hugePageBytes) throw std::bad_alloc();
    const std::size_t length = roundUp(bytes, hugePageBytes);
    // One huge page more than needed, so that an aligned start can be cut out of it.
    void* mapped = mmap(nullptr, length + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = roundUp(first, hugePageBytes);
    const std::size_t head = start - first;
    if (head > 0) munmap(mapped, head);
    if (hugePageBytes - head > 0) munmap(reinterpret_cast<void*>(start + length), hugePageBytes - head);
    // Advice only: where it is refused the block keeps ordinary pages.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < mappedFromBytes) {
        ::operator delete(block);
        return;
    }
    munmap(block, roundUp(bytes, hugePageBytes));
}

#else

void* allocateLargeBlock(std::size_t bytes) { return ::operator new(bytes); }
void freeLargeBlock(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace Demo
