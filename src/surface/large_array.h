// Storage for the surface builders' big arrays: the field, the grid's values, the vertex and
// triangle lists. A block of 256 KiB or more gets a mapping of its own, aligned to 2 MiB and
// offered to the kernel for transparent huge pages, so that touching it for the first time costs
// a page fault per 2 MiB instead of one per 4 KiB; under a hypervisor those faults are most of
// what a fresh array costs. Smaller blocks come from operator new. Where huge pages are off,
// the mapping is an ordinary one.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace Demo {

// A block of this size is one huge page: reserving it up front for an array that grows saves
// the page faults of the small blocks it would otherwise pass through.
constexpr std::size_t largeBlockBytes = std::size_t{2} << 20;

// Throws std::bad_alloc when there is no memory; free with the same size.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

template <typename T>
struct LargeArrayAllocator {
    using value_type = T;

    LargeArrayAllocator() = default;
    template <typename U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { freeLargeBlock(block, count * sizeof(T)); }
};

template <typename T, typename U>
bool operator==(const LargeArrayAllocator<T>&, const LargeArrayAllocator<U>&) {
    return true;
}
template <typename T, typename U>
bool operator!=(const LargeArrayAllocator<T>&, const LargeArrayAllocator<U>&) {
    return false;
}

template <typename T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

}  // namespace Demo
