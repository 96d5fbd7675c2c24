#include "pass_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

class PassSampling : public passtest::PassTest {};

namespace {

using Colour = std::array<float, 3>;

// A 2 x 2 picture, rows top first as the file holds them.
const unsigned char fileTexels[2][2][3] = {
    {{200, 40, 0}, {10, 220, 90}},    // top
    {{100, 0, 250}, {250, 250, 30}},  // bottom
};

// The texel at column x and texture row y (row 0 at t = 0).
Colour texel(int x, int y, bool upright) {
    const unsigned char* t = fileTexels[upright ? 1 - y : y][x];
    return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f};
}

// Where each probe samples: u, v and the level of detail, one per pixel of the probe's row.
const float probes[][3] = {
    {0.375f, 0.25f, 0.0f},   // between two columns of the bottom row
    {0.625f, 0.625f, 0.0f},  // inside, between all four
    {-0.125f, 0.25f, 0.0f},  // off the left edge
    {1.1f, 0.9f, 0.0f},      // off the top right corner
    {0.375f, 0.25f, 1.0f},   // minified: the second level, where there is one
};
constexpr int probeCount = int(sizeof probes / sizeof probes[0]);

struct Sampling {
    bool nearest, repeat, upright, mipmapped;  // mipmapped: has a second level and uses it
};

int wrapped(int i, bool repeat) { return repeat ? ((i % 2) + 2) % 2 : std::clamp(i, 0, 1); }

// What GL's sampling gives at one probe, computed on the CPU.
Colour expected(const Sampling& s, const float (&probe)[3]) {
    if (s.mipmapped && probe[2] >= 1.0f) {  // the 1 x 1 level: the mean of the four
        Colour mean{};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int k = 0; k < 3; ++k) mean[size_t(k)] += texel(x, y, s.upright)[size_t(k)] / 4.0f;
        return mean;
    }
    if (s.nearest) {
        const int x = wrapped(int(std::floor(probe[0] * 2.0f)), s.repeat);
        const int y = wrapped(int(std::floor(probe[1] * 2.0f)), s.repeat);
        return texel(x, y, s.upright);
    }
    const float fx = probe[0] * 2.0f - 0.5f, fy = probe[1] * 2.0f - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    Colour out{};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const float weight = (dx ? ax : 1.0f - ax) * (dy ? ay : 1.0f - ay);
            const Colour t = texel(wrapped(x0 + dx, s.repeat), wrapped(y0 + dy, s.repeat), s.upright);
            for (int k = 0; k < 3; ++k) out[size_t(k)] += weight * t[size_t(k)];
        }
    return out;
}

std::string probeShader() {
    std::string text = "const vec3 probes[" + std::to_string(probeCount) + "] = vec3[](";
    for (int i = 0; i < probeCount; ++i)
        text += (i ? ", vec3(" : "vec3(") + std::to_string(probes[i][0]) + ", " + std::to_string(probes[i][1]) +
                ", " + std::to_string(probes[i][2]) + ")";
    return text + ");\n"
                  "void mainImage(out vec4 c, in vec2 p) {\n"
                  "    vec3 q = probes[int(p.x)];\n"
                  "    c = vec4(textureLod(iChannel0, q.xy, q.z).rgb, 1.0);\n"
                  "}\n";
}

}  // namespace

// A picture and a buffer, each sampled under its kind's defaults and under each Filter, Wrap
// and Flip, give the texels GL's rules give on the CPU: nearest against linear, repeat
// against clamp, upright against the file's row order, mipmap against linear when minified.
TEST_F(PassSampling, EachChannelKindAndSettingSamplesAsComputed) {
    testsupport::Picture picture{2, 2, 3, {}};
    for (const auto& row : fileTexels)
        for (const auto& t : row) picture.pixels.insert(picture.pixels.end(), t, t + 3);
    ASSERT_TRUE(testsupport::writePng("data/four.png", picture));
    // The same four texels as a 2 x 2 buffer, upright.
    std::string source = "void mainImage(out vec4 c, in vec2 p) {\n    vec3 t[4] = vec3[](";
    for (int i = 0; i < 4; ++i) {
        const Colour t = texel(i % 2, i / 2, true);
        source += (i ? ", vec3(" : "vec3(") + std::to_string(t[0]) + ", " + std::to_string(t[1]) + ", " +
                  std::to_string(t[2]) + ")";
    }
    source += ");\n    c = vec4(t[int(p.y) * 2 + int(p.x)], 1.0);\n}\n";
    passtest::shader("fx/four.glsl", source);
    passtest::shader("fx/probe.glsl", probeShader());
    auto writer = makePass({"Fragment=fx/four.glsl", "Target=four", "Size=2x2"});
    ASSERT_TRUE(writer->ready());

    const struct {
        std::vector<std::string> lines;
        Sampling sampling;
    } cases[] = {
        {{"Channel0=data/four.png"}, {false, true, true, true}},
        {{"Channel0=data/four.png", "Filter0=nearest", "Wrap0=clamp"}, {true, false, true, false}},
        {{"Channel0=data/four.png", "Filter0=linear", "Wrap0=clamp"}, {false, false, true, false}},
        {{"Channel0=data/four.png", "Filter0=linear", "Flip0=no"}, {false, true, false, false}},
        {{"Channel0=data/four.png", "Wrap0=clamp", "Flip0=yes"}, {false, false, true, true}},
        {{"Channel0=buffer:four"}, {false, false, true, false}},
        {{"Channel0=buffer:four", "Filter0=nearest", "Wrap0=repeat"}, {true, true, true, false}},
        // A buffer read with mipmaps gets its levels, made after each frame its writer draws.
        {{"Channel0=buffer:four", "Filter0=mipmap", "Wrap0=repeat"}, {false, true, true, true}},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const std::string& line : c.lines) label += line + " ";
        SCOPED_TRACE(label);
        std::vector<std::string> text = {"Fragment=fx/probe.glsl", "Target=probe",
                                         "Size=" + std::to_string(probeCount) + "x1"};
        text.insert(text.end(), c.lines.begin(), c.lines.end());
        auto probe = makePass(text);
        ASSERT_TRUE(probe->ready());
        render(*writer, {0.5f, 0.02f, 0.0f});
        render(*probe, {0.5f, 0.02f, 0.0f});
        const bool picture8 = c.lines[0].find(".png") != std::string::npos;
        for (int i = 0; i < probeCount; ++i) {
            const Colour want = expected(c.sampling, probes[i]);
            const auto got = passtest::targetTexel(system.get(), "probe", i, 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[size_t(k)], want[size_t(k)], picture8 ? 1.5 / 255.0 : 1e-4)
                    << "probe " << i << " component " << k;
        }
    }
    EXPECT_TRUE(problemLines.empty());
}

// Buffers hold 32-bit floats unless Format=half: a counter that reaches 50 000 one by one
// keeps every step, which 16 bits cannot; and a seek restores the floats bit for bit.
TEST_F(PassSampling, FloatBuffersKeepLargeIntegersAndRestoreExactly) {
    passtest::shader("fx/count.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    vec4 last = texture(iChannel0, p / iResolution.xy);\n"
           "    c = iFrame == 0 ? vec4(49990.0, 0.0, 0.0, 1.0) : last + vec4(1.0, 1.0 / 3.0, 0.001, 0.0);\n"
           "}\n");
    const struct {
        const char* format;
        float count;
    } cases[] = {{"Format=float", 50000.0f}, {"Format=half", 49984.0f}};  // 49 990 to half is 49 984
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto pass = makePass({"Fragment=fx/count.glsl", "Channel0=self", "Target=count", "Size=4x4", c.format});
        ASSERT_TRUE(pass->ready());
        auto frame = [&](int n) { render(*pass, {0.04f * float(n), 0.04f, 1.0f}); };
        for (int n = 0; n <= 4; ++n) frame(n);
        Demo::StateBytes saved;
        pass->saveState(saved);
        const bool half = std::string(c.format) == "Format=half";
        EXPECT_EQ(saved.size(), Demo::ShaderPassEffect::stateBytes(4, 4, 2, false,
                                                                   half ? Demo::BufferFormat::Half
                                                                        : Demo::BufferFormat::Float));
        for (int n = 5; n <= 10; ++n) frame(n);
        const auto played = passtest::targetTexel(system.get(), "count", 3, 2);
        EXPECT_EQ(played[0], c.count);

        pass->restoreState(saved);
        for (int n = 5; n <= 10; ++n) frame(n);
        const auto replayed = passtest::targetTexel(system.get(), "count", 3, 2);
        EXPECT_EQ(std::memcmp(played.data(), replayed.data(), sizeof played), 0)
            << played[1] << " against " << replayed[1];
    }
}
