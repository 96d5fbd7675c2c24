// Shader pass effects on the offscreen context, in a fresh working directory per test where
// the tests write their shaders and pictures.
#pragma once

#include "audio/audio_fixtures.h"
#include "audio/sound.h"
#include "base/file_problem.h"
#include "platform/gl_api.h"
#include "script/system.h"
#include "shader_fixtures.h"
#include "shaders/shader_pass_effect.h"
#include "shaders/target_registry.h"
#include "shell/gl_window.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace passtest {

constexpr int width = 800;
constexpr int height = 600;

// When a frame is drawn, in the effect's arguments.
struct Frame {
    float localTime;
    float frameTime;
    float startTime;
};

class PassTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        folder.emplace("data");
        Demo::setFileProblemObserver(&PassTest::observe, this);
        glViewport(0, 0, width, height);
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (audio_) {
            platform::closeAudio();
            platform::useRealClock();
        }
        Demo::setFileProblemObserver(nullptr, nullptr);
        folder.reset();
        HeadlessGLTest::TearDown();
    }

    // A pass on this test's system from the parameter lines, joined with CR LF as the loader
    // gives them.
    std::unique_ptr<Demo::ShaderPassEffect> makePass(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        auto pass = std::make_unique<Demo::ShaderPassEffect>();
        pass->system = system.get();
        pass->init(text.c_str());
        return pass;
    }

    void render(Demo::ShaderPassEffect& pass, const Frame& f, float* params = nullptr) {
        float none[100] = {};
        pass.render(params ? params : none, f.localTime, f.frameTime, f.startTime, 100.0f);
    }

    // Offline audio on a stepping clock, playing from its start a WAV of one sine (channel c
    // of amplitude[c]) as the soundtrack the passes hear.
    void playTone(double hertz, const double (&amplitude)[2], double seconds = 4.0) {
        if (!audio_) {
            platform::useSteppingClock(platform::audioSampleRate);
            platform::selectAudioMode(platform::AudioMode::Offline);
            ASSERT_TRUE(platform::startAudio());
            audio_ = true;
        }
        const std::string path = "data/tone" + std::to_string(tones_++) + ".wav";
        audiotest::writeSineWav(path, platform::audioSampleRate, 2, seconds, hertz, amplitude);
        Demo::initSound(nullptr);
        ASSERT_NE(Demo::openStream(path.c_str()), 0u);
        Demo::playStream(0.0);
    }
    // Moves the clock, and so the soundtrack heard, on by seconds.
    static void stepAudio(double seconds) {
        platform::stepClock(int64_t(std::lrint(seconds * platform::audioSampleRate)));
    }

    // The stderr lines written through reportFileProblem that contain text.
    int reported(const std::string& text) const {
        int n = 0;
        for (const std::string& line : problemLines) n += line.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> problemLines;
    std::optional<testsupport::TestFolder> folder;

private:
    bool audio_ = false;
    int tones_ = 0;
    static void observe(const std::string& path, const std::string& what, void* user) {
        static_cast<PassTest*>(user)->problemLines.push_back(path + ": " + what);
    }
};

inline std::string shader(const std::string& name, const std::string& text) {
    return shadertest::writeShader("", name, text);
}

// One texel of the buffer a pass publishes under name, as floats.
inline std::array<float, 4> targetTexel(const Demo::System* system, const char* name, int x, int y) {
    std::array<float, 4> texel{-1.0f, -1.0f, -1.0f, -1.0f};
    const Demo::PublishedTarget* target = Demo::findTarget(system, name);
    if (!target || target->texture == 0) {
        ADD_FAILURE() << "no output published as " << name;
        return texel;
    }
    glGetTextureSubImage(target->texture, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_FLOAT,
                         sizeof texel, texel.data());
    return texel;
}

inline int byte(double v) { return int(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0)); }

// The screen pixel at (x, y) against a colour computed on the CPU, within `steps` of 255.
inline void expectPixel(int x, int y, double r, double g, double b, int steps = 1) {
    const testsupport::Rgba p = testsupport::readPixel(x, y);
    EXPECT_LE(std::abs(p.r - byte(r)), steps) << "red at " << x << "," << y;
    EXPECT_LE(std::abs(p.g - byte(g)), steps) << "green at " << x << "," << y;
    EXPECT_LE(std::abs(p.b - byte(b)), steps) << "blue at " << x << "," << y;
}

// The whole back buffer, RGBA bytes.
inline std::vector<unsigned char> screenBytes() {
    std::vector<unsigned char> bytes(size_t(width) * height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

inline void clearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace passtest
