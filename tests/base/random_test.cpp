#include "base/vec3.h"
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

TEST(Geometry, CrossAndRotations) {
    const float halfPi = 1.5707963f;
    const struct {
        const char* name;
        Demo::Vec3 got, want;
    } cases[] = {
        {"cross x,y", Demo::cross(1, 0, 0, 0, 1, 0), {0, 0, 1}},
        {"cross y,x", Demo::cross(0, 1, 0, 1, 0, 0), {0, 0, -1}},
        {"cross general", Demo::cross(1, 2, 3, 4, 5, 6), {-3, 6, -3}},
        {"rotateX +angle", Demo::rotateX(0, 1, 0, halfPi), {0, 0, 1}},
        {"rotateX keeps x", Demo::rotateX(2, 0, 1, halfPi), {2, -1, 0}},
        {"rotateY -angle", Demo::rotateY(1, 0, 0, halfPi), {0, 0, 1}},
        {"rotateY z", Demo::rotateY(0, 3, 1, halfPi), {-1, 3, 0}},
        {"rotateZ -angle", Demo::rotateZ(1, 0, 0, halfPi), {0, -1, 0}},
        {"rotateZ y", Demo::rotateZ(0, 1, 5, halfPi), {1, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.got.x, c.want.x, 1e-6f);
        EXPECT_NEAR(c.got.y, c.want.y, 1e-6f);
        EXPECT_NEAR(c.got.z, c.want.z, 1e-6f);
    }
}
