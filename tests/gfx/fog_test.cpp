/*
 * Checks that Demo::enableLinearFog turns fog on in linear mode with the given range and an opaque
 * grey, all read back from GL state.
 */
#include "gfx/fog.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"

#include <array>

class Fog : public testsupport::HeadlessGLTest {};

TEST_F(Fog, LinearFogSetsModeRangeAndAnOpaqueGrey) {
    const struct {
        float start, end, grey;
    } cases[] = {{30.0f, 70.0f, 0.0f}, {80.0f, 170.0f, 1.0f}, {10.0f, 5.0f, 0.25f}};
    for (const auto& c : cases) {
        // Each row starts with fog off and in another mode, so state left by the row before cannot
        // satisfy the checks.
        glDisable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_EXP);
        Demo::enableLinearFog(c.start, c.end, c.grey);
        EXPECT_TRUE(glIsEnabled(GL_FOG));
        GLint mode = 0;
        glGetIntegerv(GL_FOG_MODE, &mode);
        EXPECT_EQ(mode, GL_LINEAR);
        float start = 0, end = 0;
        std::array<float, 4> colour{};
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        glGetFloatv(GL_FOG_COLOR, colour.data());
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end) << "an end before the start is kept as given";
        EXPECT_EQ(colour, (std::array<float, 4>{c.grey, c.grey, c.grey, 1.0f}));
    }
}
