/*
 * Renders single effects by id and compares the OpenGL state before and after them, using glGet
 * queries and, for the clears, pixels read back. Parameters travel in a 100-float array passed by
 * reference, so values an effect writes into it can be checked too. GL state persists between
 * calls within a test, and several tests rely on that by setting the opposite state first or by
 * running effects in sequence.
 */
#include "effect_test_support.h"

#include <cmath>
#include <functional>

namespace {

using testsupport::glFloats4;
using testsupport::enabled;
using testsupport::glMatrix;
using effecttest::Params;
using effecttest::renderEffect;
using State = std::array<float, 4>;

class RenderStateEffects : public testsupport::HeadlessGLTest {
protected:
    // The base SetUp runs first because glGetError needs a current context. GL can hold several
    // error flags and returns one per call, hence the loop; afterwards any error a test finds was
    // raised by that test.
    void SetUp() override {
        HeadlessGLTest::SetUp();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

TEST_F(RenderStateEffects, EachSwitchSetsItsStateAndItsPartnerUndoesIt) {
    // All four channels must agree, so a partly open mask counts as neither on nor off.
    auto colourMask = [](GLboolean v) {
        GLboolean m[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, m);
        return m[0] == v && m[1] == v && m[2] == v && m[3] == v;
    };
    auto depthMask = [](GLboolean v) {
        GLboolean m;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m);
        return m == v;
    };
    // Compares the low eight bits only, since the driver may report a mask wider than the stencil
    // buffer.
    auto stencilMask = [](GLint v) {
        GLint m;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &m);
        return (m & 0xFF) == v;
    };
    auto blendFunc = [] {
        GLint src, dst;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        return src == GL_SRC_ALPHA && dst == GL_ONE_MINUS_SRC_ALPHA;
    };
    // Each row holds the two effect ids and a predicate for the state after each. std::function is
    // needed because every lambda has its own type and some capture the helpers above.
    const struct {
        int on, off;
        std::function<bool()> isOn, isOff;
    } pairs[] = {
        {7, 8, [&] { return colourMask(GL_TRUE); }, [&] { return colourMask(GL_FALSE); }},
        {9, 10, [&] { return enabled(GL_BLEND) && blendFunc(); }, [] { return !enabled(GL_BLEND); }},
        {19, 20, [] { return enabled(GL_TEXTURE_GEN_S) && enabled(GL_TEXTURE_GEN_T); },
         [] { return !enabled(GL_TEXTURE_GEN_S) && !enabled(GL_TEXTURE_GEN_T); }},
        {25, 26, [] { return enabled(GL_DEPTH_TEST); }, [] { return !enabled(GL_DEPTH_TEST); }},
        {27, 28, [&] { return depthMask(GL_TRUE); }, [&] { return depthMask(GL_FALSE); }},
        {29, 30, [] { return enabled(GL_STENCIL_TEST); }, [] { return !enabled(GL_STENCIL_TEST); }},
        {31, 32, [&] { return stencilMask(1); }, [&] { return stencilMask(0); }},
    };
    // Running on, off, on again exercises both transitions whatever the starting state, so an
    // effect that does nothing cannot pass by luck.
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.on);
        renderEffect(pair.on);
        EXPECT_TRUE(pair.isOn());
        renderEffect(pair.off);
        EXPECT_TRUE(pair.isOff());
        renderEffect(pair.on);
        EXPECT_TRUE(pair.isOn());
    }
    // These are checked in one direction only: GL switches the capability on directly, then the
    // effect must switch it off.
    const struct {
        GLenum cap;
        int offId;
    } offs[] = {{GL_TEXTURE_2D, 16}, {GL_VERTEX_PROGRAM_ARB, 22}, {GL_FRAGMENT_PROGRAM_ARB, 24}};
    for (const auto& off : offs) {
        glEnable(off.cap);
        renderEffect(off.offId);
        EXPECT_FALSE(enabled(off.cap)) << off.offId;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderStateEffects, ClearsWithTheGivenValues) {
    Params colour{0.2f, 0.4f, 0.6f, 1.0f};
    renderEffect(1, colour);
    // Colour channels are stored in eight bits: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 =
    // 153, with one step allowed for rounding.
    testsupport::Rgba px = testsupport::readPixel(10, 10);
    EXPECT_NEAR(px.r, 51, 1);
    EXPECT_NEAR(px.g, 102, 1);
    EXPECT_NEAR(px.b, 153, 1);

    Params depth{0.25f};
    renderEffect(2, depth);
    EXPECT_FLOAT_EQ(glFloats4(GL_DEPTH_CLEAR_VALUE)[0], 0.25f);

    Params stencil{1.9f};  // truncated toward zero
    renderEffect(3, stencil);
    GLint value;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &value);
    EXPECT_EQ(value, 1);
    // The query above shows only that the clear value was set. Reading the stencil buffer shows
    // that the clear was carried out as well.
    GLubyte s = 0;
    glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    EXPECT_EQ(s, 1);

    // The combined clear takes its colour from p[0..3], depth from p[4] and stencil from p[5],
    // where 3.2 truncates to 3.
    Params all{0, 1, 0, 1, 0.75f, 3.2f};
    renderEffect(4, all);
    EXPECT_EQ(testsupport::readPixel(400, 300).g, 255);
    EXPECT_FLOAT_EQ(glFloats4(GL_DEPTH_CLEAR_VALUE)[0], 0.75f);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &value);
    EXPECT_EQ(value, 3);
}

TEST_F(RenderStateEffects, ViewportPerspectiveFillsZerosWithTheBaseValuesInTheEvent) {
    Params zeros{};
    renderEffect(5, zeros);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(State({float(vp[0]), float(vp[1]), float(vp[2]), float(vp[3])}), State({0, 0, 800, 600}));
    // The defaults are written back into the caller's array, so a second render of the same event
    // finds them already filled in.
    EXPECT_EQ(zeros[2], 800.0f);
    EXPECT_EQ(zeros[3], 600.0f);
    EXPECT_EQ(zeros[5], 4.0f);
    EXPECT_EQ(zeros[6], 3.0f);

    // Zeros are replaced one by one: the width falls back to 800 while the height stays 300, and
    // the empty aspect pair becomes 4 : 3.
    Params p{10, 20, 0.5f, 300, 90, 0, 0, 1, 100};  // a width of 0.5 truncates to 0
    renderEffect(5, p);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[2], 800);
    EXPECT_EQ(vp[3], 300);
    std::array<float, 16> proj = glMatrix(GL_PROJECTION_MATRIX);
    // The aspect comes from p[5] and p[6], not from the viewport; 800 / 300 would give 0.375 here.
    EXPECT_NEAR(proj[0], 0.75f, 1e-6);  // cot(45 degrees) / (4 / 3)
    EXPECT_NEAR(proj[5], 1.0f, 1e-6);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(RenderStateEffects, ResetRestoresTheBaseState) {
    // Every state the reset is expected to change is first moved away from its base value, so a
    // reset that skipped one would show.
    glEnable(GL_BLEND), glEnable(GL_FOG), glEnable(GL_STENCIL_TEST), glDisable(GL_DEPTH_TEST);
    glColorMask(0, 0, 0, 0), glDepthMask(0), glStencilMask(0xFF);
    glViewport(1, 2, 3, 4);
    glEnable(GL_LIGHT3), glDisable(GL_LIGHT0);
    glEnable(GL_LIGHTING), glEnable(GL_TEXTURE_2D);
    renderEffect(6);

    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_FOG));
    EXPECT_FALSE(enabled(GL_STENCIL_TEST));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    GLint stencilMask, vp[4];
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    // The base state keeps the stencil buffer closed to writes; drawing into it needs the mask
    // opened again after a reset.
    EXPECT_EQ(stencilMask & 0xFF, 0);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 800);
    EXPECT_EQ(vp[3], 600);
    EXPECT_TRUE(enabled(GL_LIGHT0));
    EXPECT_FALSE(enabled(GL_LIGHT3));
    EXPECT_TRUE(enabled(GL_LIGHTING)) << "the reset leaves lighting alone";
    EXPECT_TRUE(enabled(GL_TEXTURE_2D)) << "the reset leaves texturing alone";
    State position;
    // GL returns light positions in eye space, so equality with the plain numbers also means that
    // the modelview in force when the light was set left them unchanged.
    glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
    EXPECT_EQ(position, State({100, 100, 100, 1}));
    State diffuse;
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse, State({1, 1, 1, 1}));
    State ambient;
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
    EXPECT_EQ(ambient, State({0.2f, 0.2f, 0.2f, 1}));
    std::array<float, 16> proj = glMatrix(GL_PROJECTION_MATRIX);
    // A vertical field of 45 degrees gives cot(22.5 degrees), about 2.414.
    EXPECT_NEAR(proj[5], 1.0f / std::tan(22.5 * M_PI / 180.0), 1e-5);
}

TEST_F(RenderStateEffects, LightOnSetsOnlyTheNumberedLightAndLightOffLeavesLightingOn) {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    // p[0] picks the light, p[1..3] its position, p[7..9] its diffuse colour, and p[15] is the
    // quadratic attenuation.
    Params p{2, 1, 2, 3, 0, 0.5f, 0.5f, 0.9f, 0.8f, 0.7f, 0.1f, 0.2f, 0.3f, 1, 0.5f, 0.25f};
    renderEffect(11, p);
    EXPECT_TRUE(enabled(GL_LIGHTING));
    EXPECT_TRUE(enabled(GL_LIGHT2));
    EXPECT_FALSE(enabled(GL_LIGHT0));
    State position, diffuse;
    glGetLightfv(GL_LIGHT2, GL_POSITION, position.data());
    EXPECT_EQ(position, State({1, 2, 3, 0})) << "w is the ambient red: directional here";
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse, State({0.9f, 0.8f, 0.7f, 1}));
    float quadratic;
    glGetLightfv(GL_LIGHT2, GL_QUADRATIC_ATTENUATION, &quadratic);
    EXPECT_EQ(quadratic, 0.25f);

    // The light number is truncated, so 2.7 still addresses light 2.
    Params two{2.7f};
    renderEffect(12, two);
    EXPECT_FALSE(enabled(GL_LIGHT2));
    EXPECT_TRUE(enabled(GL_LIGHTING));

    // A light number beyond the range must be ignored by both effects without raising a GL error.
    Params outside{9};
    renderEffect(11, outside);
    renderEffect(12, outside);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderStateEffects, MaterialAndMaterialReset) {
    Params p{};
    // Sixteen different values from 0 to 0.75 make a swapped or shifted group of four visible.
    for (int i = 0; i < 16; ++i) p[i] = 0.05f * i;
    p[16] = 32;
    renderEffect(13, p);
    State specular, emission;
    // glGetMaterial accepts one face at a time, so the checks alternate between back and front to
    // cover both sides.
    glGetMaterialfv(GL_BACK, GL_SPECULAR, specular.data());
    EXPECT_EQ(specular, State({p[8], p[9], p[10], p[11]}));
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission.data());
    EXPECT_EQ(emission, State({p[12], p[13], p[14], p[15]}));
    float shininess;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 32.0f);

    // The values expected after the reset are OpenGL's own material defaults, including a
    // shininess of 0.
    renderEffect(14);
    State diffuse;
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse, State({0.8f, 0.8f, 0.8f, 1}));
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission.data());
    EXPECT_EQ(emission, State({0, 0, 0, 1}));
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 0.0f);
}

}  // namespace
