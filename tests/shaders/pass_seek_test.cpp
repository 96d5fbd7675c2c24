#include "pass_fixtures.h"

#include <string>
#include <vector>

class PassSeeking : public passtest::PassTest {};

namespace {

passtest::Frame frameAt(int n) { return {0.05f + 0.04f * float(n), 0.04f, 1.0f}; }

}  // namespace

// Which passes can skip drawing during a seek: those whose pixels do not carry over from one
// frame to the next.
TEST_F(PassSeeking, OnlyPassesWithoutCarriedPixelsAdvanceWithoutDrawing) {
    passtest::shader("fx/plain.glsl", "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p) * float(iFrame); }\n");
    passtest::shader("fx/smooth.glsl",
           "#version 410 core\nuniform sampler1D texFFTSmoothed;\nlayout(location = 0) out vec4 c;\n"
           "void main() { c = texture(texFFTSmoothed, 0.5); }\n");
    passtest::shader("fx/previous.glsl",
           "#version 410 core\nuniform sampler2D texPreviousFrame;\nlayout(location = 0) out vec4 c;\n"
           "void main() { c = texture(texPreviousFrame, vec2(0.5)); }\n");
    passtest::shader("fx/compute.glsl",
           "#version 450 core\n"
           "layout(r32ui) uniform coherent uimage2D[3] computeTex;\n"
           "layout(location = 0) out vec4 c;\n"
           "void main() { imageAtomicAdd(computeTex[0], ivec2(gl_FragCoord.xy), 1u); c = vec4(1.0); }\n");
    const struct {
        std::vector<std::string> text;
        bool advances;
    } cases[] = {
        {{"Fragment=fx/plain.glsl"}, true},
        {{"Fragment=fx/plain.glsl", "Channel0=spectrum"}, true},
        {{"Fragment=fx/plain.glsl", "Channel1=self"}, true},  // never sampled
        {{"Fragment=fx/smooth.glsl"}, true},
        {{"Fragment=fx/plain.glsl", "Channel0=self"}, false},
        {{"Fragment=fx/plain.glsl", "Target=a"}, false},
        {{"Fragment=fx/previous.glsl"}, false},
        {{"Fragment=fx/compute.glsl"}, false},
    };
    for (const auto& c : cases) {
        auto pass = makePass(c.text);
        ASSERT_TRUE(pass->ready()) << c.text.back();
        EXPECT_EQ(pass->advancesWithoutDrawing(), c.advances) << c.text.back();
    }
}

// A pass that advances without drawing keeps its frame count and spectrum histories moving,
// and its saved counters come back.
TEST_F(PassSeeking, AdvancingKeepsTheCountersOfAPassThatDoesNotDraw) {
    passtest::shader("fx/count.glsl",
           "#version 410 core\n"
           "uniform int iFrame;\n"
           "uniform sampler1D texFFTIntegrated;\n"
           "layout(location = 0) out vec4 c;\n"
           "void main() { c = vec4(float(iFrame) / 10.0, texture(texFFTIntegrated, 512.5 / 1024.0).r / 20.0, 0.0, 1.0); }\n");
    auto pass = makePass({"Fragment=fx/count.glsl"});
    ASSERT_TRUE(pass->ready());
    playTone(512 * 44100.0 / 2048.0, {0.4, 0.4});
    stepAudio(0.5);
    // The integral after n frames of 0.04 s of a steady tone, over 20.
    const double q = std::pow(0.6, 60.0 * 0.04);
    auto integral = [q](int n) {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) sum += 60.0 * 0.04 * (1.0 - std::pow(q, i));
        return sum / 20.0;
    };
    float params[100] = {};
    render(*pass, frameAt(0));
    Demo::StateBytes saved;
    pass->saveState(saved);
    for (int n = 1; n <= 3; ++n) {
        const passtest::Frame f = frameAt(n);
        pass->advance(params, f.localTime, f.frameTime, f.startTime, 100.0f);
    }
    render(*pass, frameAt(4));
    passtest::expectPixel(10, 10, 0.4, integral(5), 0.0);

    pass->restoreState(saved);
    render(*pass, frameAt(1));
    passtest::expectPixel(10, 10, 0.1, integral(2), 0.0);
}

// A pass whose pixels carry over, saved after some frames, drawn on, restored and drawn on
// again shows the same pixels as the first time. The same frames drawn again without a
// restore start the event over (its time went back) and show something else.
TEST_F(PassSeeking, RestoredPixelsAndCountersReplayTheSameFrames) {
    passtest::shader("fx/trail.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    vec2 uv = p / iResolution.xy;\n"
           "    vec4 last = texture(iChannel0, uv);\n"
           "    c = last * 0.6 + vec4(fract(iTime * 3.0 + uv.x), float(iFrame) * 0.07, uv.y, 1.0) * 0.4;\n"
           "}\n");
    passtest::shader("fx/show.glsl", "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy); }\n");
    const std::vector<std::vector<std::string>> texts = {
        {"Fragment=fx/trail.glsl", "Channel0=self"},
        {"Fragment=fx/trail.glsl", "Channel0=self", "Target=trail", "Size=200x100"},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.back());
        auto pass = makePass(text);
        auto show = makePass({"Fragment=fx/show.glsl", "Channel0=buffer:trail"});
        ASSERT_TRUE(pass->ready());
        auto frame = [&](int n) {
            passtest::clearTo(0.0f, 0.0f, 0.0f);
            render(*pass, frameAt(n));
            if (text.size() > 2) render(*show, frameAt(n));
        };
        for (int n = 0; n < 3; ++n) frame(n);
        Demo::StateBytes saved;
        pass->saveState(saved);
        for (int n = 3; n < 7; ++n) frame(n);
        const std::vector<unsigned char> played = passtest::screenBytes();

        pass->restoreState(saved);
        for (int n = 3; n < 7; ++n) frame(n);
        EXPECT_TRUE(passtest::screenBytes() == played);

        for (int n = 3; n < 7; ++n) frame(n);
        EXPECT_FALSE(passtest::screenBytes() == played);
    }
}

// A seek draws its unseen frames with the scissor round a corner of the screen. A pass's own
// buffers are drawn whole all the same, so the frame after the seek matches playing through;
// on the screen the scissor still holds.
TEST_F(PassSeeking, BuffersAreDrawnWholeUnderAScissor) {
    passtest::shader("fx/add.glsl",
           "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy) + vec4(0.1, 0.2, 0.05, 1.0); }\n");
    passtest::shader("fx/show.glsl", "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy); }\n");
    const std::vector<std::vector<std::string>> texts = {
        {"Fragment=fx/add.glsl", "Channel0=self"},
        {"Fragment=fx/add.glsl", "Channel0=self", "Target=sum"},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.back());
        auto pass = makePass(text);
        auto show = makePass({"Fragment=fx/show.glsl", "Channel0=buffer:sum"});
        ASSERT_TRUE(pass->ready());
        const bool toBuffer = text.size() > 2;
        auto frame = [&](int n) {
            render(*pass, frameAt(n));
            if (toBuffer) render(*show, frameAt(n));
        };
        passtest::clearTo(0.0f, 0.0f, 1.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 16, 16);
        for (int n = 0; n < 2; ++n) frame(n);
        EXPECT_TRUE(testsupport::enabled(GL_SCISSOR_TEST));
        passtest::expectPixel(8, 8, 0.2, 0.4, 0.1, 2);
        passtest::expectPixel(200, 200, 0.0, 0.0, 1.0);
        glDisable(GL_SCISSOR_TEST);
        frame(2);
        passtest::expectPixel(200, 200, 0.3, 0.6, 0.15, 2);
    }
}
