#include "base/vec3.h"

#include <gtest/gtest.h>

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
