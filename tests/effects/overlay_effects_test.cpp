#include "effect_test_support.h"

namespace {

using effecttest::Params;
using effecttest::renderEffect;

class OverlayEffects : public testsupport::HeadlessGLTest {
protected:
    // Black background, then one overlay; returns the red of a pixel and checks the state left.
    int redAfter(int id, Params p, float localTime, float duration) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        renderEffect(id, p, localTime, duration);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint mode, projDepth, viewDepth;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &viewDepth);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_EQ(projDepth, 1);
        EXPECT_EQ(viewDepth, 1);
        return testsupport::readPixel(400, 300).r;
    }
};

TEST_F(OverlayEffects, FadeRisesOverItsLengthBeforeTheEventEnds) {
    glDisable(GL_LIGHTING);
    const struct {
        float alpha, length, localTime, duration;
        int red;
    } cases[] = {
        {1.0f, 4.0f, 2.0f, 4.0f, 128},   // length = duration: halfway through is half alpha
        {1.0f, 4.0f, 4.0f, 4.0f, 255},
        {0.5f, 2.0f, 9.0f, 10.0f, 64},   // one second into a two-second fade of alpha 0.5
        {1.0f, 2.0f, 3.0f, 10.0f, 0},    // before the fade: negative alpha, invisible
    };
    for (const auto& c : cases) {
        Params p{1, 0, 0, c.alpha, c.length};
        EXPECT_NEAR(redAfter(37, p, c.localTime, c.duration), c.red, 1) << c.localTime;
    }
}

TEST_F(OverlayEffects, FadeKeepsLightingAndPulseSwitchesItOff) {
    glEnable(GL_LIGHTING);
    Params p{1, 0, 0, 1, 1};
    redAfter(37, p, 0.5f, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    redAfter(38, p, 0.5f, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(OverlayEffects, PulsePeaksAtHalfTime) {
    const struct {
        float peak, exponent, localTime;
        int red;
    } cases[] = {
        {1.0f, 1.0f, 2.0f, 255},   // half of a 4-second event
        {1.0f, 2.0f, 1.0f, 64},    // a quarter with exponent 2: peak / 4
        {1.0f, 2.0f, 3.0f, 64},    // and on the falling side
        {0.8f, 0.0f, 0.001f, 204}, // exponent 0: the peak from the start
        {1.0f, 1.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        Params p{1, 0, 0, c.peak, c.exponent};
        EXPECT_NEAR(redAfter(38, p, c.localTime, 4.0f), c.red, 1) << c.localTime;
    }
}

}  // namespace
