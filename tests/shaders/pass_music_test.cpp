#include "pass_fixtures.h"

#include "shaders/music_spectrum.h"

#include <cmath>
#include <string>

class PassMusic : public passtest::PassTest {};

namespace {

// Bytes as the analyser gives them, over 255.
double decibelLevel(double magnitude) {
    const double db = 20.0 * std::log10(magnitude);
    return std::fmin(std::fmax(std::floor(255.0 * (db + 100.0) / 70.0), 0.0), 255.0) / 255.0;
}

const char* const probeMusic =
        "void mainImage(out vec4 c, in vec2 p) {\n"
    "    ivec2 at = ivec2(p);\n"
    "    c = vec4(texelFetch(iChannel0, ivec2(at.y == 0 ? int(firstBin) + at.x : at.x, at.y), 0).r);\n"
    "}\n";

}  // namespace

// The music texture of a steady tone centred on analyser bin 93 (2 kHz), 0.05 in the mono mix:
// row 0 holds, in that bin and the two either side, the decibels of 0.21, 0.125 and 0.02 of
// it on the analyser's byte scale (-100 dB at 0, -30 dB at 1) and nothing further off; row 1
// the oldest 512 of the window's 2048 frames as bytes. Advancing without drawing smooths as
// drawing does, so a seek lands on the same texture.
TEST_F(PassMusic, AToneReadsAtItsBinAndLevel) {
    passtest::shader("fx/music.glsl", probeMusic);
    auto drawn = makePass({"Fragment=fx/music.glsl", "Channel0=spectrum", "Target=drawn", "Size=512x2",
                           "Uniform=firstBin:float"});
    auto advanced = makePass({"Fragment=fx/music.glsl", "Channel0=spectrum", "Target=advanced",
                              "Size=512x2", "Uniform=firstBin:float"});
    ASSERT_TRUE(drawn->ready() && advanced->ready());
    const int bin = 93;
    const double amplitude = 0.05;
    const double hertz = bin * 44100.0 / 2048.0;
    playTone(hertz, {0.08, 0.02});
    stepAudio(0.2);
    float params[100] = {float(bin - 4)};
    const float dt = 1.0f / 60.0f;
    for (int frame = 1; frame <= 40; ++frame) {
        stepAudio(dt);
        render(*drawn, {dt * float(frame), dt, 0.0f}, params);
        if (frame < 40) advanced->advance(params, dt * float(frame), dt, 0.0f, 100.0f);
        else render(*advanced, {dt * float(frame), dt, 0.0f}, params);
    }
    const double share[] = {0.21, 0.125, 0.02, 0.0, 0.0};
    for (int d = -4; d <= 4; ++d) {
        const double want = share[std::abs(d)] > 0.0 ? decibelLevel(share[std::abs(d)] * amplitude) : 0.0;
        const float level = passtest::targetTexel(system.get(), "drawn", d + 4, 0)[0];
        EXPECT_NEAR(level, want, 1.01 / 255.0) << "bin " << bin + d;
        EXPECT_EQ(passtest::targetTexel(system.get(), "advanced", d + 4, 0)[0], level) << "bin " << bin + d;
    }
    const int64_t heard = platform::audioStreamPosition(Demo::currentStream());
    const double pi = 3.14159265358979323846;
    for (int n : {0, 101, 300, 511}) {
        const double v = amplitude * std::sin(2.0 * pi * hertz * double(heard - Demo::analysisFrames + n) / 44100.0);
        EXPECT_NEAR(passtest::targetTexel(system.get(), "drawn", n, 1)[0], std::floor(128.0 * (1.0 + v)) / 255.0,
                    1.01 / 255.0)
            << "sample " << n;
    }
}
