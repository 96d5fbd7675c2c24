#include "surface/large_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

using Demo::LargeArray;

// Small and large arrays hold what is put in them, through growth and copies; large blocks
// start on a 2 MiB boundary, where huge pages can back them.
TEST(LargeArray, HoldsItsValuesAtEverySize) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{1000}, size_t{65536}, size_t{3} << 20}) {
        LargeArray<uint32_t> values(count);
        for (uint32_t v : values) ASSERT_EQ(v, 0u) << count;
        std::iota(values.begin(), values.end(), 7u);
        values.push_back(1u);  // grows into a new block
        LargeArray<uint32_t> copy = values;
        ASSERT_EQ(copy.size(), count + 1);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(copy[i], 7u + i) << count;
        EXPECT_EQ(copy.back(), 1u);
        if (count * sizeof(uint32_t) >= (size_t{1} << 20)) {
#if defined(__linux__)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % (uintptr_t{2} << 20), 0u) << count;
#endif
        }
    }
}
