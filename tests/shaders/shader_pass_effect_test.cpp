#include "pass_fixtures.h"

#include "script/timeline.h"
#include "platform/platform.h"
#include "shaders/fft_history.h"

#include <algorithm>
#include <cmath>
#include <string>

class ShaderPassEffects : public passtest::PassTest {};

namespace {

double wrapped(double v) { return v - std::floor(v); }

const struct {
    int x, y;
} samplePoints[] = {{0, 0}, {400, 300}, {799, 599}, {123, 456}, {640, 100}};

}  // namespace

// A pasted Shadertoy source draws from fragCoord, iTime (the event's local time) and a
// Uniform= it does not declare, which comes from the event's parameters.
TEST_F(ShaderPassEffects, ShadertoyPassDrawsFromTimeAndEventParameters) {
    passtest::shader("fx/wave.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    vec2 uv = p / iResolution.xy;\n"
           "    c = vec4(fract(uv.x + iTime * 0.25), tint.y, fract(uv.y * 2.0 + tint.x * iTime), 1.0);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/wave.glsl", "Uniform=unused:float", "Uniform=tint:vec2"});
    ASSERT_TRUE(pass->ready()) << (pass->problems().empty() ? "" : pass->problems()[0]);
    float params[100] = {};
    params[1] = 0.3f;  // tint.x; params[0] belongs to `unused`
    params[2] = 0.6f;
    for (float t : {0.5f, 1.75f}) {
        SCOPED_TRACE(t);
        render(*pass, {t, 0.02f, 4.0f}, params);
        for (const auto& p : samplePoints) {
            const double x = (p.x + 0.5) / passtest::width, y = (p.y + 0.5) / passtest::height;
            passtest::expectPixel(p.x, p.y, wrapped(x + t * 0.25), 0.6, wrapped(y * 2.0 + 0.3 * t));
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Inside a viewport that does not start at the window's corner, fragCoord and out_texcoord
// still start at 0 in the viewport's corner; nothing outside it is drawn.
TEST_F(ShaderPassEffects, AnOffsetViewportIsThePassArea) {
    passtest::shader("fx/toy.glsl",
                     "void mainImage(out vec4 c, in vec2 p) { c = vec4(p / iResolution.xy, 0.5, 1.0); }\n");
    passtest::shader("fx/plain.glsl",
                     "#version 330 core\nin vec2 out_texcoord;\nlayout(location = 0) out vec4 c;\n"
                     "void main() { c = vec4(out_texcoord, 0.5, 1.0); }\n");
    for (const char* fragment : {"Fragment=fx/toy.glsl", "Fragment=fx/plain.glsl"}) {
        SCOPED_TRACE(fragment);
        auto pass = makePass({fragment});
        passtest::clearTo(0.0f, 0.0f, 0.0f);
        glViewport(100, 50, 200, 100);
        render(*pass, {0.5f, 0.02f, 0.0f});
        glViewport(0, 0, passtest::width, passtest::height);
        passtest::expectPixel(100, 50, 0.5 / 200, 0.5 / 100, 0.5);
        passtest::expectPixel(299, 149, 199.5 / 200, 99.5 / 100, 0.5);
        passtest::expectPixel(99, 50, 0.0, 0.0, 0.0, 0);
        passtest::expectPixel(300, 150, 0.0, 0.0, 0.0, 0);
    }
}

// iFrame counts the frames since the event started and starts again with it: a new start
// time, or a local time that went back. The other time uniforms follow each frame.
TEST_F(ShaderPassEffects, ShadertoyCountersFollowTheEvent) {
    passtest::shader("fx/count.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    c = vec4(float(iFrame), iTimeDelta, laminaShowTime, iResolution.x / iResolution.y);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/count.glsl", "Target=count", "Size=64x32"});
    ASSERT_TRUE(pass->ready());
    const struct {
        passtest::Frame frame;
        int iFrame;
    } frames[] = {
        {{0.50f, 0.02f, 10.0f}, 0}, {{0.52f, 0.02f, 10.0f}, 1}, {{0.56f, 0.04f, 10.0f}, 2},
        {{0.10f, 0.02f, 10.0f}, 0},  // played again from earlier
        {{0.15f, 0.05f, 10.0f}, 1}, {{0.20f, 0.10f, 20.0f}, 0},  // another event
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame.localTime);
        render(*pass, f.frame);
        const auto texel = passtest::targetTexel(system.get(), "count", 5, 5);
        EXPECT_EQ(texel[0], float(f.iFrame));
        EXPECT_NEAR(texel[1], f.frame.frameTime, 1e-3f);
        EXPECT_NEAR(texel[2], f.frame.startTime + f.frame.localTime, 2e-2f);
        EXPECT_EQ(texel[3], 2.0f);
    }
}

// The uniforms that do not move: the fixed date whose seconds are the show's clock, the
// sample rate, the mouse at rest, and each channel's size.
TEST_F(ShaderPassEffects, DateRateMouseAndChannelSizes) {
    testsupport::writePng("data/tile.png", testsupport::filled(16, 8, {10, 20, 30}));
    passtest::shader("fx/fixed.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    bool day = iDate.x == 2000.0 && iDate.y == 0.0 && iDate.z == 1.0;\n"
           "    c = vec4(day ? iDate.w : -1.0, iSampleRate / 44100.0 + length(iMouse),\n"
           "             iChannelResolution[1].x + iChannelResolution[1].y * 100.0,\n"
           "             iChannelResolution[0].x + iChannelTime[1]);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/fixed.glsl", "Channel1=data/tile.png", "Target=fixed",
                          "Size=4x4"});
    ASSERT_TRUE(pass->ready());
    render(*pass, {1.5f, 0.02f, 3.0f});
    const auto texel = passtest::targetTexel(system.get(), "fixed", 1, 1);
    EXPECT_NEAR(texel[0], 4.5f, 1e-2f);
    EXPECT_EQ(texel[1], 1.0f);
    EXPECT_EQ(texel[2], 816.0f);
    EXPECT_NEAR(texel[3], 1.0f + 1.5f, 1e-3f);  // channel 0 empty: one black texel
}

// A Bonzomatic source reads texFFT, 1024 bins of the soundtrack from 0 to 22 kHz over the
// loudest of them: a tone centred on bin 256 reads 1 there and nothing elsewhere, filtered
// linearly across out_texcoord.x, with fGlobalTime beside it.
TEST_F(ShaderPassEffects, BonzomaticPassReadsTheSpectrum) {
    passtest::shader("fx/bars.glsl",
           "#version 410 core\n"
           "uniform float fGlobalTime;\n"
           "uniform sampler1D texFFT;\n"
           "in vec2 out_texcoord;\n"
           "layout(location = 0) out vec4 out_color;\n"
           "void main() {\n"
           "    float f = texture(texFFT, out_texcoord.x).r;\n"
           "    out_color = vec4(f, fract(fGlobalTime), out_texcoord.y, 1.0);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/bars.glsl"});
    ASSERT_TRUE(pass->ready());
    const int toneBin = 256;
    playTone(toneBin * 44100.0 / 2048.0, {0.3, 0.1});
    stepAudio(0.5);
    render(*pass, {2.25f, 0.02f, 0.0f});
    for (int x : {0, 150, 199, 200, 201, 202, 500, 799}) {
        // Linear filtering between the two nearest bins.
        const double u = (x + 0.5) / passtest::width * Demo::fftBinCount - 0.5;
        const int i0 = int(std::floor(u));
        const double a = u - i0;
        const double f = (i0 == toneBin ? 1.0 - a : 0.0) + (i0 + 1 == toneBin ? a : 0.0);
        passtest::expectPixel(x, 300, f, 0.25, 300.5 / passtest::height);
    }
}

// texFFTSmoothed follows texFFT by 0.9 a 60th of a second; texFFTIntegrated adds up the
// level followed by 0.6, a 60th of a second at a time; both start again with the event.
TEST_F(ShaderPassEffects, SmoothedAndIntegratedSpectrumTextures) {
    passtest::shader("fx/fft.glsl",
           "#version 410 core\n"
           "uniform sampler1D texFFT;\n"
           "uniform sampler1D texFFTSmoothed;\n"
           "uniform sampler1D texFFTIntegrated;\n"
           "layout(location = 0) out vec4 out_color;\n"
           "void main() {\n"
           "    const float u = 307.5 / 1024.0;\n"
           "    out_color = vec4(texture(texFFT, u).r, texture(texFFTSmoothed, u).r,\n"
           "                     texture(texFFTIntegrated, u).r, 1.0);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/fft.glsl", "Target=fft", "Size=2x2"});
    ASSERT_TRUE(pass->ready());
    playTone(307 * 44100.0 / 2048.0, {0.5, 0.5});
    stepAudio(0.5);
    const float dt = 0.1f;
    const double q = std::pow(0.6, 60.0 * dt);
    double integrated = 0.0;
    for (int frame = 1; frame <= 3; ++frame) {
        stepAudio(dt);
        render(*pass, {dt * float(frame), dt, 1.0f});
        const auto texel = passtest::targetTexel(system.get(), "fft", 0, 0);
        integrated += 60.0 * dt * (1.0 - std::pow(q, frame));
        SCOPED_TRACE(frame);
        EXPECT_NEAR(texel[0], 1.0f, 1e-3f);
        EXPECT_NEAR(texel[1], 1.0 - std::pow(0.9, 60.0 * dt * frame), 2e-3);
        EXPECT_NEAR(texel[2], integrated, 2e-3);
    }
    render(*pass, {0.05f, dt, 1.0f});  // again from the start
    const auto texel = passtest::targetTexel(system.get(), "fft", 0, 0);
    EXPECT_NEAR(texel[2], 60.0 * dt * (1.0 - q), 2e-3);
}

// Each blend mode lays the pass over a cleared colour as its factors say.
TEST_F(ShaderPassEffects, BlendModesOverAClearedColour) {
    passtest::shader("fx/grey.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.3, 0.3, 0.3, 0.5); }\n");
    const struct {
        const char* blend;
        double r, g, b;
    } cases[] = {
        {"Blend=off", 0.3, 0.3, 0.3},
        {"Blend=add", 0.5, 0.4, 0.3},
        {"Blend=alpha", 0.25, 0.2, 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blend);
        auto pass = makePass({"Fragment=fx/grey.glsl", c.blend});
        passtest::clearTo(0.2f, 0.1f, 0.0f);
        render(*pass, {1.0f, 0.02f, 0.0f});
        passtest::expectPixel(10, 10, c.r, c.g, c.b);
        passtest::expectPixel(700, 500, c.r, c.g, c.b);
        EXPECT_FALSE(testsupport::enabled(GL_BLEND));
    }
}

// What a pass changes while drawing is put back: switches, blending, the program, the
// framebuffer and viewport, the active unit and the textures bound on the units it samples.
TEST_F(ShaderPassEffects, LeavesTheGlStateAsItFoundIt) {
    testsupport::writePng("data/tile.png", testsupport::filled(4, 4, {200, 0, 0}));
    passtest::shader("fx/uses.glsl",
           "uniform sampler2D texNoise;\n"
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    c = texture(iChannel0, p / iResolution.xy) + texture(iChannel1, vec2(0.5))\n"
           "        + texture(texNoise, vec2(0.5)) * 0.0;\n"
           "}\n");
    const std::vector<std::vector<std::string>> texts = {
        {"Fragment=fx/uses.glsl", "Channel0=data/tile.png", "Channel1=self", "Blend=add"},
        {"Fragment=fx/uses.glsl", "Channel0=data/tile.png", "Target=t", "Blend=alpha"},
    };
    GLuint mine[2] = {0, 0};
    glGenTextures(2, mine);
    for (const auto& text : texts) {
        SCOPED_TRACE(text[2]);
        auto pass = makePass(text);
        ASSERT_TRUE(pass->ready());
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glViewport(10, 20, 300, 200);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mine[1]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mine[0]);
        glActiveTexture(GL_TEXTURE3);
        for (int frame = 0; frame < 2; ++frame) render(*pass, {0.1f * float(frame + 1), 0.1f, 0.0f});
        EXPECT_TRUE(testsupport::enabled(GL_DEPTH_TEST));
        EXPECT_TRUE(testsupport::enabled(GL_CULL_FACE));
        EXPECT_TRUE(testsupport::enabled(GL_BLEND));
        EXPECT_EQ(testsupport::glInt(GL_BLEND_SRC_RGB), GL_DST_COLOR);
        EXPECT_EQ(testsupport::glInt(GL_BLEND_DST_RGB), GL_ZERO);
        EXPECT_EQ(testsupport::glInt(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(testsupport::glInt(GL_DRAW_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(testsupport::glInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 10);
        EXPECT_EQ(viewport[3], 200);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(GLuint(testsupport::glInt(GL_TEXTURE_BINDING_2D)), mine[0]);
        glActiveTexture(GL_TEXTURE1);
        EXPECT_EQ(GLuint(testsupport::glInt(GL_TEXTURE_BINDING_2D)), mine[1]);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glViewport(0, 0, passtest::width, passtest::height);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glDeleteTextures(2, mine);
}

// A pass that cannot work draws nothing, writes each problem once and keeps it.
TEST_F(ShaderPassEffects, ProblemsLeaveThePassDrawingNothing) {
    passtest::shader("fx/broken.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    c = vec4(1.0);\n"
           "    c.x = undefinedName;\n"
           "}\n");
    passtest::shader("fx/ok.glsl", "uniform vec3 gain;\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(gain, 1.0); }\n");
    const struct {
        std::vector<std::string> text;
        const char* problem;  // part of the kept and written problem
        const char* box;      // the start of the box shown after it, or "" for none
    } cases[] = {
        {{"Fragment=fx/broken.glsl"}, "fx/broken.glsl:3:", "Shader build failed: fx/broken.glsl did not compile"},
        {{"Fragment=fx/ok.glsl", "Blend=sometimes"}, "line 2: Blend=sometimes: expected off, alpha or add", ""},
        {{"Fragment=fx/ok.glsl", "Uniform=iTime:float"}, "Uniform=iTime: the pass sets iTime itself", ""},
        {{"Fragment=fx/ok.glsl", "Uniform=gain:vec4"}, "gain with another type", ""},
        {{"Fragment=fx/missing.glsl"}, "fx/missing.glsl: cannot open", "Shader build failed: fx/missing.glsl did not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        problemLines.clear();
        platform::clearRecordedMessages();
        auto pass = makePass(c.text);
        std::vector<std::string> boxes;
        for (const platform::RecordedMessage& m : platform::recordedMessages()) boxes.push_back(m.title + ": " + m.text);
        ASSERT_EQ(boxes.size(), *c.box ? 1u : 0u);
        if (*c.box) {
            EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
        }
        EXPECT_FALSE(pass->ready());
        ASSERT_FALSE(pass->problems().empty());
        EXPECT_NE(pass->problems()[0].find(c.problem), std::string::npos) << pass->problems()[0];
        EXPECT_EQ(reported(c.problem), 1);
        passtest::clearTo(0.0f, 0.0f, 1.0f);
        float params[100];
        std::fill(params, params + 100, 1.0f);
        render(*pass, {0.5f, 0.02f, 0.0f}, params);
        passtest::expectPixel(400, 300, 0.0, 0.0, 1.0, 0);
        EXPECT_TRUE(pass->advancesWithoutDrawing());
    }
}
