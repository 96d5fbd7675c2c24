/*
 * Turns sphere mapping on and off and reads the texture generation state for S and T after each
 * step.
 */
#include "gfx/sphere_map.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"

class SphereMaps : public testsupport::HeadlessGLTest {};

TEST_F(SphereMaps, SphereMapGeneratesSAndTAndDisablingKeepsTheMode) {
    Demo::enableSphereMap();
    GLint genS = 0, genT = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genS);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &genT);
    EXPECT_EQ(genS, GL_SPHERE_MAP);
    EXPECT_EQ(genT, GL_SPHERE_MAP);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_T));
    Demo::disableSphereMap();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_T));
    // The generation mode is stored apart from the enable flag, so it can still be queried while
    // generation is off.
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genS);
    EXPECT_EQ(genS, GL_SPHERE_MAP);
}
