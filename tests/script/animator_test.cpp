/*
 * Checks the keyframe cubic and ParamAnimator::evaluate, which starts from a base value, applies
 * the components whose modes are on and scales the result. Most cases sit in one table and are
 * compared exactly, with no tolerance. The random component draws from a generator whose state is
 * global, so its test sets that state first and puts it back to 1 at the end.
 */
#include "script/animator.h"
#include "script/system.h"
#include "base/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The modes keep their defaults, so evaluate returns base times scale: plain(3, 2) gives 6.
Demo::ParamAnimator plain(float base, float scale) {
    Demo::ParamAnimator a;
    a.baseValue = base;
    a.outputScale = scale;
    return a;
}

// Keys (0, 0), (1, 10), (2, 20), then a negative time that ends the used keys.
Demo::ParamAnimator threeKeys(uint8_t mode, float base) {
    Demo::ParamAnimator a = plain(base, 1.0f);
    // Mode 1 adds the curve to the value and mode 2 multiplies by it: with base 5 at u = 1 the
    // results are 5 + 10 and 5 * 10.
    a.curveMode = mode;
    a.keys[0] = {0, 0}, a.keys[1] = {1, 10}, a.keys[2] = {2, 20}, a.keys[3] = {-1, 0};
    return a;
}

TEST(Animator, CubicPassesThroughTheMiddlePoints) {
    // At fraction 0 the cubic gives the second point and at 1 the third; the outer two only shape
    // the path between them.
    EXPECT_EQ(Demo::cubicInterpolate(3, 5, 7, 2, 0), 5.0f);
    EXPECT_EQ(Demo::cubicInterpolate(3, 5, 7, 2, 1), 7.0f);
    // a0 = 20, a1 = -30, a2 = 20: ((20/4 - 30)/4 + 20)/4 + 10; this cubic does not keep lines.
    EXPECT_EQ(Demo::cubicInterpolate(0, 10, 20, 30, 0.25f), 13.4375f);
}

TEST(Animator, EvaluatesEachComponentAsSpecifiedForThePlayer) {
    std::vector<float> channels(Demo::syncChannelCount, 0.0f);
    channels[3] = 0.75f;

    Demo::ParamAnimator power = plain(1, 2);
    power.powerMode = 1, power.powerRate = 1, power.powerExponent = 2;
    Demo::ParamAnimator sine = plain(4, 1);
    // Mode 2 multiplies, and the argument is 2 pi times frequency times u: at u = 0.25 that is
    // pi/2, so 4 stays 4.
    sine.sineMode = 2, sine.sineFrequency = 1, sine.sineAmplitude = 1;
    Demo::ParamAnimator sync = plain(1, 1);
    sync.syncMode = 1, sync.syncChannel = 3, sync.syncScale = 10;
    Demo::ParamAnimator farSync = sync;
    farSync.syncChannel = 1024;
    Demo::ParamAnimator discarded = plain(2, 3);
    // The parameters set below would change the result if these modes counted; as they do not, it
    // is 2 * 3 = 6.
    discarded.powerMode = 3, discarded.sineMode = 255, discarded.syncMode = 7;
    discarded.powerRate = 1, discarded.powerExponent = 1, discarded.sineAmplitude = 1;
    Demo::ParamAnimator shortSegment = plain(0, 1);
    shortSegment.curveMode = 1;
    // The second segment lasts only 0.0005, so at u = 1.0003 the curve contributes 0 and not a
    // value between 5 and 9.
    shortSegment.keys[0] = {0, 0}, shortSegment.keys[1] = {1.0f, 5}, shortSegment.keys[2] = {1.0005f, 9};
    Demo::ParamAnimator lastKeyNeverUsed = plain(0, 1);
    lastKeyNeverUsed.curveMode = 1;
    // The values are all 1, so a result of 1 means a segment was found and 0 means none was.
    for (int k = 0; k < Demo::animatorKeyCount; ++k) lastKeyNeverUsed.keys[k] = {float(k), 1};

    // The expected values below are worked by hand from the rules, not read back from the code.
    const float cubicAtHalf = Demo::cubicInterpolate(0, 10, 20, 0, 0.5f);
    const struct {
        const char* name;
        Demo::ParamAnimator animator;
        float u;
        float expected;
    } cases[] = {
        {"all modes off", plain(3, 2), 1.0f, 6.0f},
        {"power adds (rate u)^exponent", power, 3.0f, (1.0f + 9.0f) * 2.0f},
        {"sine multiplies by sin(pi/2)", sine, 0.25f, 4.0f},
        {"sync adds ten times channel 3", sync, 5.0f, 1.0f + 7.5f},
        {"sync channel out of range reads 0", farSync, 5.0f, 1.0f},
        {"modes 3 to 255 discard", discarded, 2.0f, 6.0f},
        {"curve at a key", threeKeys(1, 0), 1.0f, 10.0f},
        {"curve at the last used key", threeKeys(1, 0), 2.0f, 20.0f},
        {"curve between keys uses the edge after the last", threeKeys(1, 0), 1.5f, cubicAtHalf},
        {"curve at the first key's time is 0", threeKeys(1, 5), 0.0f, 5.0f},
        {"curve past the last key adds 0", threeKeys(1, 5), 3.0f, 5.0f},
        {"multiplying curve past the last key", threeKeys(2, 5), 3.0f, 0.0f},
        {"multiplying curve returns (f v) scale", threeKeys(2, 5), 1.0f, 50.0f},
        {"segment under a millisecond is skipped", shortSegment, 1.0003f, 0.0f},
        {"segment 96 is the last scanned", lastKeyNeverUsed, 96.5f, 1.0f},
        {"segment 97 to key 98 is never scanned", lastKeyNeverUsed, 97.5f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.animator.evaluate(c.u, channels.data()), c.expected) << c.name;
    }
    // The points are 10 and 20, with 0 before them and the default edge 0 after: ((-10/2 + 0)/2 +
    // 20)/2 + 10 = 18.75.
    EXPECT_EQ(cubicAtHalf, 18.75f);
}

TEST(Animator, UsesSinglePrecisionPiInTheSineArgument) {
    // With pi rounded to float, sin(pi) is not 0 but about -8.74e-8.
    Demo::ParamAnimator a = plain(0, 1);
    // With frequency 0.5 and u = 1 the sine argument is exactly one pi.
    a.sineMode = 1, a.sineFrequency = 0.5f, a.sineAmplitude = 1;
    float expected = static_cast<float>(std::sin(static_cast<double>(3.14159274f)));
    EXPECT_EQ(a.evaluate(1.0f, nullptr), expected);
    EXPECT_NE(expected, 0.0f);
}

TEST(Animator, RandomComponentDrawsOncePerEvaluationEvenWhenDiscarded) {
    Demo::ParamAnimator a = plain(0, 1);
    a.randomMode = 1, a.randomMin = 2, a.randomMax = 4;
    Demo::setRandomState(1);
    // From state 1 the generator's first value is 41.
    const float first = 2.0f + 41.0f * 3.0518509e-05f * 2.0f;
    EXPECT_EQ(a.evaluate(0, nullptr), first);

    // Mode 3 ignores the drawn value but must still advance the generator, or the later random
    // values of a show would shift.
    Demo::setRandomState(1);
    a.randomMode = 3;
    EXPECT_EQ(a.evaluate(0, nullptr), 0.0f);
    EXPECT_NE(Demo::randomState(), 1u);

    a.randomMode = 1;
    for (int i = 0; i < 1000; ++i) {
        float v = a.evaluate(0, nullptr);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 4.0f);
    }
    Demo::setRandomState(1);
}

}  // namespace
