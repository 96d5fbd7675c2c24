#include "base/random.h"

#include <gtest/gtest.h>

namespace {

// The state whose next draw is `wanted`: invert state' = state * 214013 + 2531011 (mod 2^32).
uint32_t stateBeforeDrawing(uint32_t nextState) {
    uint32_t inverse = 214013u;  // Newton's iteration for the inverse of an odd number mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return (nextState - 2531011u) * inverse;
}

}  // namespace

TEST(Random, SequenceFromTheStartState) {
    Demo::setRandomState(1);
    EXPECT_EQ(Demo::randomInt(), 41);
    EXPECT_EQ(Demo::randomInt(), 18467);
    EXPECT_EQ(Demo::randomInt(), 6334);
    Demo::setRandomState(1);
    EXPECT_FLOAT_EQ(Demo::randomUnit(), 0.0012512589f);
}

TEST(Random, RangeEndsAreExact) {
    const struct {
        uint32_t nextState;  // bits 16..30 are the drawn value
        float unit, signedValue;
    } cases[] = {
        {0x00000000u, 0.0f, -1.0f},
        {0x7FFF0000u, 1.0f, 1.0f},
        {0xFFFFFFFFu, 1.0f, 1.0f},  // bit 31 is not part of the value
    };
    for (const auto& c : cases) {
        Demo::setRandomState(stateBeforeDrawing(c.nextState));
        EXPECT_EQ(Demo::randomUnit(), c.unit);
        Demo::setRandomState(stateBeforeDrawing(c.nextState));
        EXPECT_EQ(Demo::randomSigned(), c.signedValue);
    }
}
