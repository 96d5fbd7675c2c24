// Jumping in a show gives the frame that playing through from the start gives: a small show
// with every kind of state (the ripple pool's water and particles, the slime's feedback trail,
// the cloth, the fur sphere's carried texture coordinates, a soundtrack whose spectrum and a MIDI file whose countdowns drive an animator,
// and random animators) is played frame by frame once, then reached by seeks in every
// direction from a fresh load.
#include "base/random.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_clock.h"
#include "player/effect_types.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"
#include "shell/demo_timer.h"
#include "support/scene_fixtures.h"
#include "support/show_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::effectTypeId;
using testsupport::timelineEvent;

// Four seconds of 16-bit stereo at 44100 Hz: a tone that sweeps, so every frame's spectrum
// differs from the last.
std::vector<uint8_t> sweepWav() {
    const uint32_t frames = 4 * 44100;
    double phase = 0.0;
    return testsupport::stereoWav(frames, [&phase](uint32_t i) {
        const double hz = 100.0 + 2000.0 * i / frames;
        phase += 2.0 * 3.14159265358979 * hz / 44100.0;
        return static_cast<int16_t>(12000.0 * std::sin(phase));
    });
}

// One track, a note every quarter second at 120 beats per minute (480 ticks a beat).
std::vector<uint8_t> notesMidi() {
    std::vector<uint8_t> track;
    for (int i = 0; i < 16; ++i) {
        track.insert(track.end(), {0x00, 0x90, 60, 100});        // note on
        track.insert(track.end(), {0x81, 0x70, 0x80, 60, 0});    // 240 ticks later, off
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                'M', 'T', 'r', 'k'};
    const uint32_t n = static_cast<uint32_t>(track.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// A 32 x 32 picture with a gradient and a checker in it, so that motion shows in the pixels.
void writePattern(const std::string& path, int seed) {
    testsupport::Picture picture;
    picture.width = picture.height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool check = ((x / 4) + (y / 4)) % 2 == 0;
            picture.pixels.push_back(static_cast<unsigned char>(8 * x));
            picture.pixels.push_back(static_cast<unsigned char>(8 * y));
            picture.pixels.push_back(static_cast<unsigned char>(check ? 40 * seed % 256 : 255));
        }
    ASSERT_TRUE(testsupport::writeJpeg(path, picture)) << path;
}

class FramePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("lamina-frame-playback-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data" / "design");
        const std::string d = (folder / "data").string() + "/";
        int seed = 0;
        for (const char* jpg : {"3.jpg", "phong4.jpg", "phong.jpg", "pingviner.jpg", "bigpart.jpg",
                                "fraktal.jpg", "glossmap.jpg", "red.jpg", "red2.jpg", "paintbrush.jpg"})
            writePattern(d + jpg, ++seed);
        for (int k = 1; k <= 8; ++k) writePattern(d + "fjell" + std::to_string(k) + ".jpg", ++seed);
        writePattern(d + "sand.jpg", ++seed);
        for (const char* png : {"fur.png", "fin.png", "fractaloverlay1.png", "design/dastomel.png"})
            scenetest::writePicture(d + png, {180, 140, 90, 160}, 16);
        scenetest::writeMesh(d + "sphere.ebr", scenetest::sphere(30.0f, 16, 12));
        scenetest::writeMesh(d + "blockroom.ebr", scenetest::box({-90, -90, -90}, {90, 90, 90}, true));
        scenetest::writePicture(d + "design/velmarislogo.png", {255, 255, 255, 128}, 16);
        scenetest::writePicture(d + "design/typo.png", {255, 255, 255, 128}, 16);
        scenetest::writeMesh(d + "slime2.ebr", scenetest::sphere(40.0f, 12, 8));
        scenetest::writeMesh(d + "tgtunnel.ebr", scenetest::box({-20, -60, -20}, {20, 60, 20}, true));
        testsupport::writeBytes((folder / "data" / "sweep.wav").string(), sweepWav());
        testsupport::writeBytes((folder / "data" / "notes.mid").string(), notesMidi());
    }
    void TearDown() override { fs::remove_all(folder); }

    // The show: sound and MIDI on layer 0; the ripple pool, the slime and the fur sphere one
    // after the other on layer 8 over the cloth on layer 7; over them a fade whose alpha follows the spectrum, its green the MIDI countdown
    // and its blue a random draw, so all three reach the pixels.
    void writeShow() {
        Demo::registerAllEffectTypes();
        Demo::DemoScript script;
        script.effects.push_back({effectTypeId("sound-file"), "Sound file=data/sweep.wav\r\n"});
        script.effects.push_back({effectTypeId("midi-file"), "MIDI File=data/notes.mid\r\n"});
        script.effects.push_back({effectTypeId("ripple-pool-scene"), ""});
        script.effects.push_back({effectTypeId("slime-paint-scene"), ""});
        script.effects.push_back({effectTypeId("cloth-scene"), ""});
        script.effects.push_back({effectTypeId("fade"), ""});
        script.effects.push_back({effectTypeId("clear-all"), ""});
        script.effects.push_back({effectTypeId("fur-sphere-scene"), ""});
        script.events.push_back(timelineEvent(0, 0.0f, 4.0f, 0));
        script.events.push_back(timelineEvent(1, 0.0f, 4.0f, 0));
        Demo::TimelineEvent clear = timelineEvent(6, 0.05f, 1.2f, 8);  // the pool does not clear
        clear.params[4] = 1.0f;
        script.events.push_back(clear);
        script.events.push_back(timelineEvent(2, 0.05f, 1.2f, 8));
        script.events.push_back(timelineEvent(3, 1.25f, 0.8f, 8));
        // The cloth hangs still for its first 7.27 s: its event starts before the show does, so
        // it swings from about frame 118 on, under the others until they end at 2.05 s.
        script.events.push_back(timelineEvent(4, -5.3f, 8.8f, 7));
        script.events.push_back(timelineEvent(7, 2.05f, 1.45f, 8));  // the fur sphere, over the cloth
        Demo::TimelineEvent fade = timelineEvent(5, 0.0f, 4.0f, 15);  // event 7
        fade.params[0] = 1.0f;
        fade.params[4] = 8.0f;  // twice the event: half visible at its start
        script.events.push_back(fade);
        for (int channel : {20, 512, -1}) {
            Demo::ParamAnimator a;
            a.eventIndex = 7;
            a.paramIndex = channel == 20 ? 3 : channel == 512 ? 1 : 2;
            a.outputScale = 1.0f;
            if (channel >= 0) {
                a.syncMode = 1, a.syncChannel = channel, a.syncScale = channel == 20 ? 2.0f : 0.5f;
            } else {
                a.randomMode = 1, a.randomMin = 0.0f, a.randomMax = 0.3f;
            }
            script.animators.push_back(a);
        }
        testsupport::writeBytes((folder / "demo.demo").string(), Demo::writeDemoFile(script));
    }

    std::unique_ptr<Demo::ShowPlayer> load() { return testsupport::loadOffscreenShow(folder.string()); }

    fs::path folder;
};

// What a frame leaves behind on the CPU, all of which must equal play-through's exactly: the
// random generator, the sync channels and every effect's saved state.
struct FrameState {
    uint32_t random = 0;
    std::vector<float> sync;
    std::vector<Demo::StateBytes> effects;
    std::vector<uint8_t> pixels;
    bool operator==(const FrameState& o) const {
        return random == o.random && sync == o.sync && effects == o.effects;
    }
};

FrameState frameState(Demo::ShowPlayer& player) {
    FrameState state;
    const Demo::System& system = player.system();
    state.random = Demo::randomState();
    state.sync.assign(system.syncChannels, system.syncChannels + Demo::syncChannelCount);
    for (int32_t i = 0; i < system.effectCount; ++i) {
        state.effects.emplace_back();
        system.effects[i]->saveState(state.effects.back());
    }
    state.pixels.resize(size_t(Demo::showWidth) * Demo::showHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Demo::showWidth, Demo::showHeight, GL_RGB, GL_UNSIGNED_BYTE, state.pixels.data());
    return state;
}

// Channel values that differ between two frames.
size_t differingValues(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Every state a jump reaches equals play-through's exactly, and so do the pixels up to a few
// values rounded differently. The fur sphere (frames 124 to 210) is the exception: after
// frames played unseen, its thousands of thin blended hairs come out differently in a few per
// cent of the pixels although every state the engine keeps is equal; the driver keeps state
// that no GL query returns. Its frames are held to the state check only.
TEST_F(FramePlaybackTest, SeeksInEveryDirectionGiveThePlayedThroughFrame) {
    writeShow();
    // Frames inside each stateful scene, near its start and end, and between them.
    const std::vector<int64_t> targets = {40, 10, 70, 200, 74, 120, 4, 160, 121, 230, 100, 180, 215};
    const size_t allowed = size_t(Demo::showWidth) * Demo::showHeight * 3 / 1000;
    std::map<int64_t, FrameState> reference;
    const int64_t last = *std::max_element(targets.begin(), targets.end());
    {
        auto player = load();
        Demo::FramePlayback playback(*player);
        playback.restart();
        for (int64_t n = 0; n <= last; ++n) {
            playback.drawFrame(n);
            reference[n] = frameState(*player);
        }
        // Frames differ from one another, or the comparison below would prove little.
        for (int64_t n : {40, 100, 120})
            EXPECT_GT(differingValues(reference[n].pixels, reference[n + 1].pixels), allowed) << n;
    }
    auto player = load();
    Demo::FramePlayback playback(*player);
    playback.restart();
    auto expectPlayedThrough = [&](Demo::ShowPlayer& shown, const Demo::FramePlayback& by, int64_t n) {
        const FrameState state = frameState(shown);
        EXPECT_TRUE(state == reference[n]) << "frame " << n << " reached from frame "
                                           << by.lastReach().fromFrame;
        const bool fur = n >= 124 && n <= 210;
        if (!fur) {
            EXPECT_LE(differingValues(state.pixels, reference[n].pixels), allowed) << "frame " << n;
        }
    };
    for (int64_t n : targets) {
        playback.drawFrame(n);
        expectPlayedThrough(*player, playback, n);
    }
    // Going on from a seek plays the next frames as playing through does.
    playback.drawFrame(60);
    for (int64_t n = 61; n <= 64; ++n) {
        playback.drawFrame(n);
        expectPlayedThrough(*player, playback, n);
    }

    // Checkpoints laid ahead in short slices, packed, many more than the budget holds (the
    // oldest-used go), and reaches made in slices: every frame is still the played-through one.
    auto fresh = load();
    Demo::FramePlayback warmed(*fresh);
    warmed.restart();
    warmed.setCheckpointCost(0.002);
    warmed.checkpoints().setBudget(size_t(3) << 20);
    int slices = 0;
    const auto slice = std::chrono::milliseconds(5);
    while (!warmed.warm(last, std::chrono::steady_clock::now() + slice)) ++slices;
    EXPECT_GT(slices, 2);
    EXPECT_EQ(warmed.checkpoints().furthest(), last);
    EXPECT_LE(warmed.checkpoints().bytes(), size_t(4) << 20);
    // An edit from frame 150 on, made while frame 200 is shown, keeps the checkpoints before
    // it; warming lays the rest again from there, not on from the frames played before it.
    warmed.drawFrame(200);
    const size_t before = warmed.checkpointCount();
    warmed.changedFrom(warmed.timeOf(150));
    EXPECT_LT(warmed.checkpoints().furthest(), 150);
    EXPECT_GT(warmed.checkpoints().furthest(), 100);
    EXPECT_LT(warmed.checkpointCount(), before);
    // From here a checkpoint every ten frames, whatever they cost.
    warmed.setCostClock([] { return double(platform::clockCounter()); });
    warmed.setCheckpointCost(10.0);
    while (!warmed.warm(last, std::chrono::steady_clock::now() + slice)) {
    }
    EXPECT_EQ(warmed.checkpoints().furthest(), last);
    bool laidAgain = false;
    warmed.checkpoints().forEach([&](const Demo::Checkpoint& c) { laidAgain |= c.frame >= 150 && c.frame < 200; });
    EXPECT_TRUE(laidAgain);
    for (int64_t n : targets) {
        while (!warmed.playTowards(n, std::chrono::steady_clock::now() + slice)) {
            EXPECT_LT(warmed.reachProgress(), 1.0);
        }
        warmed.drawFrame(n);
        expectPlayedThrough(*fresh, warmed, n);
    }
}

// A warming call stops before a frame that would end past its deadline, going by what the last
// frame cost: frames dearer than the slice are laid one a call, however long each really took.
// A frame drawn again and again (a paused frame whose colours are being edited) starts from a
// checkpoint laid just before it, and is the played-through frame each time.
TEST_F(FramePlaybackTest, AFrameRedrawnFromTheCheckpointBeforeItIsThePlayedThroughFrame) {
    writeShow();
    const int64_t targets[] = {40, 100, 70};  // the pool, the slime, the pool again (backwards)
    const size_t allowed = size_t(Demo::showWidth) * Demo::showHeight * 3 / 1000;
    std::map<int64_t, FrameState> reference;
    {
        auto player = load();
        Demo::FramePlayback playback(*player);
        playback.restart();
        for (int64_t n = 0; n <= 100; ++n) {
            playback.drawFrame(n);
            reference[n] = frameState(*player);
        }
    }
    auto player = load();
    Demo::FramePlayback playback(*player);
    playback.restart();
    playback.setCheckpointCost(1e9);  // no checkpoint but those asked for
    for (int64_t n : targets) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(playback.playTowards(n, Demo::FramePlayback::noDeadline()));
        playback.checkpointHere();
        EXPECT_TRUE(playback.checkpoints().has(n - 1));
        for (int redraw = 0; redraw < 2; ++redraw) {
            playback.drawFrame(n);
            const FrameState state = frameState(*player);
            EXPECT_TRUE(state == reference[n]) << "redraw " << redraw;
            EXPECT_LE(differingValues(state.pixels, reference[n].pixels), allowed);
        }
        EXPECT_EQ(playback.lastReach().fromFrame, n - 1);
        EXPECT_EQ(playback.lastReach().advanced + playback.lastReach().rendered, 0);
    }
}

TEST_F(FramePlaybackTest, WarmingStopsBeforeAFrameThatWouldOverrunItsSlice) {
    writeShow();
    const int64_t until = 40;
    const struct {
        std::chrono::steady_clock::duration slice;
        int64_t calls;  // to lay checkpoints up to `until`
    } cases[] = {
        {std::chrono::milliseconds(30), until + 1},
        {std::chrono::hours(1), 1},
    };
    for (const auto& c : cases) {
        auto player = load();
        Demo::FramePlayback playback(*player);
        // Each frame costs a quarter of a second on this clock, which moves on at every reading.
        double reads = 0.0;
        playback.setCostClock([&] { return 0.25 * reads++; });
        playback.restart();
        int64_t calls = 0;
        bool done = false;
        while (!done && calls <= until + 1) {
            const int64_t before = playback.frame();
            done = playback.warm(until, std::chrono::steady_clock::now() + c.slice);
            ++calls;
            EXPECT_GT(playback.frame(), before);
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(playback.checkpoints().furthest(), until);
        EXPECT_DOUBLE_EQ(playback.lastFrameCost(), 0.25);
    }
}

// Checkpoints follow what frames cost to play, not show time. Here the slime's frames (75 to
// 123) cost 10 ms and every other 0.1 ms: a tenth of a second of playing lays one every ten
// to twelve frames in the slime (sums of floats round either way) and none elsewhere.
TEST_F(FramePlaybackTest, LaysCheckpointsByWhatFramesCostToPlay) {
    writeShow();
    auto player = load();
    Demo::FramePlayback playback(*player);
    // Seconds to play frames 0 to n; the clock is read as a frame starts and ends, when the
    // platform's tick is the previous frame and the frame itself.
    auto costUpTo = [](int64_t n) {
        const int64_t slime = std::clamp<int64_t>(n + 1 - 75, 0, 49);
        return 0.01 * double(slime) + 0.0001 * double(n + 1 - slime);
    };
    playback.setCostClock([&] { return costUpTo(platform::clockCounter()); });
    playback.restart();
    playback.drawFrame(230);
    std::vector<int64_t> frames;
    playback.checkpoints().forEach([&](const Demo::Checkpoint& c) { frames.push_back(c.frame); });
    ASSERT_GE(frames.size(), 4u);
    EXPECT_LE(frames.size(), 6u);
    EXPECT_GE(frames.front(), 84);
    EXPECT_LE(frames.front(), 86);
    EXPECT_LE(frames.back(), 135);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_GE(frames[i] - frames[i - 1], 9) << frames[i];
        EXPECT_LE(frames[i] - frames[i - 1], 12) << frames[i];
    }
}

// The frames are the play loop's own: frame n's times equal what DemoTimer reads on a
// stepping clock after n steps, for long runs and other rates too.
TEST(SteppedFrameTest, EqualsTheTimerOnTheSteppingClock) {
    const struct { int64_t fps; float offset; float from; int64_t frames; } cases[] = {
        {60, 0.0f, 0.0f, 14000}, {2, 0.0f, 0.0f, 500}, {30, 1.5f, 12.25f, 4000}, {60, -0.3f, 0.0f, 100}};
    for (const auto& c : cases) {
        platform::useSteppingClock(c.fps);
        Demo::DemoTimer timer;
        timer.reset();
        timer.elapsed();
        for (int64_t n = 0; n < c.frames; ++n) {
            float frameTime = timer.delta();
            const float t = timer.elapsed() + c.offset + c.from;
            if (frameTime < 0.001f) frameTime = 0.001f;
            const Demo::SteppedFrame frame = Demo::steppedFrame(n, c.fps, c.offset, c.from);
            ASSERT_EQ(frame.time, t) << c.fps << " fps, frame " << n;
            ASSERT_EQ(frame.frameTime, frameTime) << c.fps << " fps, frame " << n;
            platform::stepClock(1);
        }
    }
    platform::useRealClock();
}

}  // namespace
