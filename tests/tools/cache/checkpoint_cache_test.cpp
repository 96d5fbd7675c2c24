// The checkpoint cache: an entry saved from one playback and loaded into a fresh load of the
// show gives the frames playing through gives; the key follows what the frames depend on; a
// damaged or foreign entry is ignored whole; the folder's bound drops the entries used
// longest ago; a capture from a warm cache writes the frames of a capture without it.
//
// The show: a sound file whose spectrum drives a fade, over the ripple pool (water and
// particles that carry on from frame to frame), and a random draw in the fade's colour, so
// every kind of state a checkpoint holds reaches the pixels.
#include "base/file_reader.h"
#include "base/random.h"
#include "cache/cache_folder.h"
#include "cache/cache_key.h"
#include "cache/checkpoint_cache.h"
#include "cache/checkpoint_entry.h"
#include "capture/offscreen_capture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/effect_types.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"
#include "shaders/shader_pass_effect.h"
#include "support/scene_fixtures.h"
#include "support/show_fixtures.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testsupport::effectTypeId;
using testsupport::timelineEvent;

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two seconds of 16-bit stereo at 44100 Hz: a tone in the spectrum's band 10 (43 Hz a band)
// whose loudness rises and falls, so that band differs from frame to frame.
std::vector<uint8_t> toneWav() {
    double phase = 0.0;
    return testsupport::stereoWav(2 * 44100, [&phase](uint32_t i) {
        phase += 2.0 * 3.14159265358979 * (10.0 * 44100.0 / 1024.0) / 44100.0;
        const double loudness = 0.5 + 0.5 * std::sin(i * 2.0 * 3.14159265358979 * 1.5 / 44100.0);
        return static_cast<int16_t>(14000.0 * loudness * std::sin(phase));
    });
}

// Writes the bytes whole, as the tests' files are always written.
void writeAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(testsupport::writeBytes(path.string(), bytes)) << path;
}

// The show, with `extra` effects of another type before its own (their events shift with
// them), or `trailing` more ripple pools after them; without a sound file when not `sound`.
Demo::DemoScript showScript(int extra = 0, int trailing = 0, bool sound = true) {
    Demo::registerAllEffectTypes();
    Demo::DemoScript script;
    for (int i = 0; i < extra; ++i) script.effects.push_back({effectTypeId("clear-colour"), ""});
    script.effects.push_back({effectTypeId("sound-file"), sound ? "Sound file=data/tone.wav\r\n" : "Sound file=\r\n"});
    script.effects.push_back({effectTypeId("ripple-pool-scene"), ""});
    script.effects.push_back({effectTypeId("clear-all"), ""});
    script.effects.push_back({effectTypeId("fade"), ""});
    for (int i = 0; i < trailing; ++i) script.effects.push_back({effectTypeId("ripple-pool-scene"), ""});
    script.events.push_back(timelineEvent(extra + 0, 0.0f, 2.0f, 0));
    Demo::TimelineEvent clear = timelineEvent(extra + 2, 0.0f, 2.0f, 8);
    clear.params[4] = 1.0f;  // depth only: the pool draws over what it drew before
    script.events.push_back(clear);
    script.events.push_back(timelineEvent(extra + 1, 0.0f, 2.0f, 9));
    Demo::TimelineEvent fade = timelineEvent(extra + 3, 0.0f, 2.0f, 15);  // event 3
    fade.params[0] = 1.0f;
    fade.params[4] = 4.0f;
    script.events.push_back(fade);
    for (bool spectrum : {true, false}) {
        Demo::ParamAnimator a;
        a.eventIndex = 3;
        a.outputScale = 1.0f;
        if (spectrum) {
            a.paramIndex = 3;  // alpha
            a.syncMode = 1, a.syncChannel = 10, a.syncScale = 2.0f;
        } else {
            a.paramIndex = 2;  // blue
            a.randomMode = 1, a.randomMin = 0.0f, a.randomMax = 0.5f;
        }
        script.animators.push_back(a);
    }
    return script;
}

// What a frame leaves: the CPU state exactly, and the pixels.
struct Frame {
    uint32_t random = 0;
    std::vector<float> sync;
    std::vector<Demo::StateBytes> effects;
    std::vector<uint8_t> pixels;
};

Frame frameOf(const Demo::System& system) {
    Frame f;
    f.random = Demo::randomState();
    f.sync.assign(system.syncChannels, system.syncChannels + Demo::syncChannelCount);
    for (int32_t i = 0; i < system.effectCount; ++i) {
        f.effects.emplace_back();
        system.effects[i]->saveState(f.effects.back());
    }
    f.pixels.resize(size_t(Demo::showWidth) * Demo::showHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Demo::showWidth, Demo::showHeight, GL_RGB, GL_UNSIGNED_BYTE, f.pixels.data());
    return f;
}

void expectSameFrame(const Frame& got, const Frame& want, int64_t n) {
    EXPECT_EQ(got.random, want.random) << "frame " << n;
    EXPECT_TRUE(got.sync == want.sync) << "frame " << n;
    EXPECT_TRUE(got.effects == want.effects) << "frame " << n;
    EXPECT_TRUE(got.pixels == want.pixels) << "frame " << n;
}

class CheckpointCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("lamina-checkpoint-cache-" + std::to_string(getpid()));
        fs::remove_all(root);
        show = root / "show";
        cacheFolder = (root / "cache").string();
        fs::create_directories(show / "data" / "design");
        const std::string d = (show / "data").string() + "/";
        scenetest::writePicture(d + "design/velmarislogo.png", {255, 255, 255, 128}, 16);
        scenetest::writePicture(d + "phong4.jpg", {200, 180, 120}, 16);
        scenetest::writePicture(d + "3.jpg", {40, 90, 160}, 32);
        writeAll(show / "data" / "tone.wav", toneWav());
        writeShow(showScript());
    }
    void TearDown() override {
        player.reset();
        fs::remove_all(root);
    }

    void writeShow(const Demo::DemoScript& script) {
        writeAll(show / "demo.demo", Demo::writeDemoFile(script));
    }

    // A fresh process's load of the show, with a playback restarted on it. Checkpoints are
    // laid every ten frames: each frame costs one on the playback's clock.
    Demo::FramePlayback& load() {
        playback.reset();
        player.reset();
        // Every file the load opens is named to the key, as a capture's load names them.
        auto record = [](const char* path, void* user) {
            static_cast<std::set<std::string>*>(user)->insert(fs::absolute(path).lexically_normal().string());
        };
        openedFiles.clear();
        Demo::setFileOpenObserver(record, &openedFiles);
        player = testsupport::loadOffscreenShow(show.string());
        Demo::setFileOpenObserver(nullptr, nullptr);
        openedFiles.erase((show / "demo.demo").string());
        playback = std::make_unique<Demo::FramePlayback>(*player);
        playback->setCostClock([] { return double(platform::clockCounter()); });
        playback->setCheckpointCost(10.0);
        playback->restart();
        return *playback;
    }

    // The key a session on the live grid works out for the show in its folder now; needs the
    // context of a load.
    lamina::CacheKey key() {
        std::vector<uint8_t> bytes = readAll(show / "demo.demo");
        lamina::RenderSetup setup;
        lamina::CacheKey k;
        std::string error;
        EXPECT_TRUE(player) << "no GL context";
        EXPECT_TRUE(lamina::liveRenderSetup(setup, error)) << error;
        EXPECT_TRUE(lamina::showCacheKey(Demo::readDemoFile(bytes.data(), bytes.size()).script,
                                         show.string(), openedFiles, setup, k, error))
            << error;
        return k;
    }

    // Loads the show, lays checkpoints up to `frame` and saves them under the show's key,
    // which it returns. The playback stays.
    lamina::CacheKey saveWarmed(lamina::CheckpointCache& cache, int64_t frame) {
        Demo::FramePlayback& warmed = load();
        warmed.warm(frame, Demo::FramePlayback::noDeadline());
        EXPECT_GT(warmed.checkpointCount(), 0u);
        const lamina::CacheKey k = key();
        const auto saved = cache.save(k, warmed, player->system());
        EXPECT_EQ(saved.outcome, lamina::CheckpointCache::Save::Written) << saved.message;
        return k;
    }

    fs::path root, show;
    std::string cacheFolder;
    std::set<std::string> openedFiles;  // by the last load()
    std::unique_ptr<Demo::ShowPlayer> player;
    std::unique_ptr<Demo::FramePlayback> playback;
};

TEST_F(CheckpointCacheTest, ASavedEntryGivesAFreshLoadThePlayedThroughFrames) {
    const std::vector<int64_t> targets = {45, 12, 33, 20};
    std::map<int64_t, Frame> reference;
    {
        Demo::FramePlayback& through = load();
        for (int64_t n = 0; n <= 45; ++n) {
            through.drawFrame(n);
            reference[n] = frameOf(player->system());
        }
        // The frames differ from one another, or equality below would prove little.
        EXPECT_NE(reference[20].pixels, reference[21].pixels);
        EXPECT_NE(reference[20].effects, reference[21].effects);
    }
    lamina::CheckpointCache cache(cacheFolder);
    Demo::FramePlayback& warmed = load();
    const lamina::CacheKey k = key();
    warmed.warm(40, Demo::FramePlayback::noDeadline());
    std::vector<int64_t> laid;
    warmed.checkpoints().forEach([&](const Demo::Checkpoint& c) { laid.push_back(c.frame); });
    ASSERT_GE(laid.size(), 3u);
    auto saved = cache.save(k, warmed, player->system());
    ASSERT_EQ(saved.outcome, lamina::CheckpointCache::Save::Written) << saved.message;
    EXPECT_EQ(saved.checkpoints, laid.size());
    EXPECT_EQ(saved.bytes, fs::file_size(lamina::entryPath(cacheFolder, k)));
    // Nothing new since: nothing written.
    EXPECT_EQ(cache.save(k, warmed, player->system()).outcome, lamina::CheckpointCache::Save::Unchanged);

    Demo::FramePlayback& fresh = load();
    lamina::CheckpointCache reader(cacheFolder);
    const auto loaded = reader.load(k, fresh, player->system());
    ASSERT_EQ(loaded.outcome, lamina::CheckpointCache::Load::Loaded) << loaded.message;
    std::vector<int64_t> read;
    fresh.checkpoints().forEach([&](const Demo::Checkpoint& c) { read.push_back(c.frame); });
    EXPECT_EQ(read, laid);
    // What was loaded is not written back; a checkpoint laid since is.
    EXPECT_EQ(reader.save(k, fresh, player->system()).outcome, lamina::CheckpointCache::Save::Unchanged);
    for (int64_t n : targets) {
        fresh.drawFrame(n);
        EXPECT_EQ(fresh.lastReach().fromFrame, fresh.checkpoints().latestFrameBefore(n)) << n;
        EXPECT_GE(fresh.lastReach().fromFrame, laid.front()) << "frame " << n << " came from the start";
        expectSameFrame(frameOf(player->system()), reference[n], n);
    }
    fresh.warm(60, Demo::FramePlayback::noDeadline());
    EXPECT_EQ(reader.save(k, fresh, player->system()).outcome, lamina::CheckpointCache::Save::Written);
}

// Everything the frames depend on changes the key; a file beside data/ does not.
TEST_F(CheckpointCacheTest, TheKeyFollowsEverythingTheFramesDependOn) {
    lamina::RenderSetup setup;
    setup.glDriver = "a driver";
    setup.engine.bytes[0] = 1;
    auto keyNow = [&](const Demo::DemoScript& script, const lamina::RenderSetup& s) {
        lamina::CacheKey k;
        std::string error;
        EXPECT_TRUE(lamina::showCacheKey(script, show.string(), {}, s, k, error)) << error;
        return k;
    };
    const Demo::DemoScript script = showScript();
    const lamina::CacheKey base = keyNow(script, setup);
    const fs::path tone = show / "data" / "tone.wav";
    const std::vector<uint8_t> toneBytes = readAll(tone);
    const struct {
        const char* change;
        std::function<void(Demo::DemoScript&, lamina::RenderSetup&)> make;
        std::function<void()> undo;
        bool changesKey;
    } cases[] = {
        {"a data file's byte", [&](auto&, auto&) { auto b = toneBytes; b[b.size() / 2] ^= 1; writeAll(tone, b); },
         [&] { writeAll(tone, toneBytes); }, true},
        {"a data file renamed", [&](auto&, auto&) { fs::rename(tone, show / "data" / "tone2.wav"); },
         [&] { fs::rename(show / "data" / "tone2.wav", tone); }, true},
        {"a data file added", [&](auto&, auto&) { writeAll(show / "data" / "design" / "new.txt", {1}); },
         [&] { fs::remove(show / "data" / "design" / "new.txt"); }, true},
        {"an event parameter", [](auto& s, auto&) { s.events[3].params[1] = 0.5f; }, [] {}, true},
        {"the frame rate", [](auto&, auto& s) { s.framesPerSecond = 30; }, [] {}, true},
        {"the frame size", [](auto&, auto& s) { s.width = 1024; }, [] {}, true},
        {"the GL driver", [](auto&, auto& s) { s.glDriver = "another driver"; }, [] {}, true},
        {"the engine", [](auto&, auto& s) { s.engine.bytes[15] ^= 1; }, [] {}, true},
        {"a file beside data/", [&](auto&, auto&) { writeAll(show / "notes.txt", {1}); },
         [&] { fs::remove(show / "notes.txt"); }, false},
    };
    for (const auto& c : cases) {
        Demo::DemoScript changedScript = script;
        lamina::RenderSetup changedSetup = setup;
        c.make(changedScript, changedSetup);
        EXPECT_EQ(keyNow(changedScript, changedSetup) != base, c.changesKey) << c.change;
        c.undo();
        EXPECT_EQ(keyNow(script, setup), base) << "after undoing " << c.change;
    }
}

// A damaged or foreign entry is refused whole, in one line naming it, and nothing of it
// reaches the store; the same file read for its own key and show loads.
TEST_F(CheckpointCacheTest, DamagedAndForeignEntriesAreIgnoredWhole) {
    lamina::CheckpointCache cache(cacheFolder);
    const lamina::CacheKey k = saveWarmed(cache, 25);
    const std::string path = lamina::entryPath(cacheFolder, k);
    const std::vector<uint8_t> good = readAll(path);
    // The same checkpoints under another key, found under this one (a file renamed).
    lamina::CacheKey other = k;
    other.bytes[0] ^= 0xff;
    ASSERT_EQ(cache.save(other, *playback, player->system()).outcome, lamina::CheckpointCache::Save::Written);
    const std::vector<uint8_t> foreign = readAll(lamina::entryPath(cacheFolder, other));
    fs::remove(lamina::entryPath(cacheFolder, other));

    // Entries saved under this show's key by other shows: one with an effect past this show's
    // last, one with a state for an effect that has none here, and one whose packing was
    // damaged in memory before it was written (its file hash is right).
    std::map<std::string, std::vector<uint8_t>> madeElsewhere;
    auto entryOf = [&](const Demo::DemoScript& script, std::function<void(Demo::FramePlayback&)> tamper) {
        writeShow(script);
        lamina::CheckpointCache elsewhere(cacheFolder);
        Demo::FramePlayback& p = load();
        p.warm(12, Demo::FramePlayback::noDeadline());
        tamper(p);
        EXPECT_EQ(elsewhere.save(k, p, player->system()).outcome, lamina::CheckpointCache::Save::Written);
        writeShow(showScript());
        return readAll(path);
    };
    madeElsewhere["index"] = entryOf(showScript(0, 2), [](Demo::FramePlayback&) {});
    madeElsewhere["state"] = entryOf(showScript(1, 0), [](Demo::FramePlayback&) {});
    madeElsewhere["checksum"] = entryOf(showScript(), [](Demo::FramePlayback& p) {
        const Demo::Checkpoint* last = p.checkpoints().latestBefore(1000);
        Demo::Checkpoint damaged = *last;
        Demo::PackedState bytes = *last->common;
        bytes.packed.back() ^= 0x55;  // the content checksum's last byte
        damaged.common = p.checkpoints().adopt(std::move(bytes));
        damaged.frame += 1;
        p.checkpoints().add(std::move(damaged));
    });

    const struct {
        const char* damage;
        std::function<std::vector<uint8_t>()> bytes;
        const char* why;
    } cases[] = {
        // Wherever it lands: a packing's checksum or the file's hash.
        {"a byte flipped", [&] { auto b = good; b[b.size() / 2] ^= 0x10; return b; }, ""},
        {"its hash's byte flipped", [&] { auto b = good; b.back() ^= 0x10; return b; }, "hash"},
        {"cut in half", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2); }, "truncated"},
        {"its last byte gone", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 1); }, "truncated"},
        {"a byte more", [&] { auto b = good; b.push_back(0); return b; }, "past its end"},
        {"empty", [] { return std::vector<uint8_t>(); }, "truncated"},
        {"another magic", [&] { auto b = good; b[0] = 'X'; return b; }, "not a checkpoint cache entry"},
        {"another format version", [&] { auto b = good; b[8] = 99; return b; }, "format version 99"},
        {"another show's key", [&] { return foreign; }, "another show"},
        {"an effect index out of range", [&] { return madeElsewhere["index"]; }, "out of range"},
        {"a state for a stateless effect", [&] { return madeElsewhere["state"]; }, "no state"},
        {"a packing damaged before writing", [&] { return madeElsewhere["checksum"]; }, "checksum"},
    };
    for (const auto& c : cases) {
        Demo::FramePlayback& fresh = load();
        writeAll(path, c.bytes());
        lamina::CheckpointCache reader(cacheFolder);
        const auto loaded = reader.load(k, fresh, player->system());
        EXPECT_EQ(loaded.outcome, lamina::CheckpointCache::Load::Ignored) << c.damage;
        EXPECT_NE(loaded.message.find(path), std::string::npos) << c.damage << ": " << loaded.message;
        EXPECT_NE(loaded.message.find(c.why), std::string::npos) << c.damage << ": " << loaded.message;
        EXPECT_EQ(loaded.message.find('\n'), std::string::npos) << c.damage;
        EXPECT_EQ(loaded.checkpoints, 0u) << c.damage;
        EXPECT_EQ(fresh.checkpointCount(), 0u) << c.damage;
        EXPECT_EQ(fresh.checkpoints().bytes(), 0u) << c.damage;
    }
    Demo::FramePlayback& fresh = load();
    writeAll(path, good);
    EXPECT_EQ(cache.load(k, fresh, player->system()).outcome, lamina::CheckpointCache::Load::Loaded);
    EXPECT_GT(fresh.checkpointCount(), 0u);
}

// zstd frame of `size` zero bytes, packed a megabyte at a time so no buffer of that size is
// ever held.
Demo::PackedState zeroPacking(uint64_t size) {
    Demo::PackedState out;
    out.size = size_t(size);
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setPledgedSrcSize(context, size);
    const std::vector<uint8_t> zeros(size_t(1) << 20, 0);
    std::vector<uint8_t> chunk(ZSTD_CStreamOutSize());
    for (uint64_t left = size;;) {
        const size_t take = size_t(std::min<uint64_t>(left, zeros.size()));
        left -= take;
        ZSTD_inBuffer in = {zeros.data(), take, 0};
        const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
        size_t pending = 0;
        do {
            ZSTD_outBuffer o = {chunk.data(), chunk.size(), 0};
            pending = ZSTD_compressStream2(context, &o, &in, mode);
            out.packed.insert(out.packed.end(), chunk.data(), chunk.data() + o.pos);
        } while (mode == ZSTD_e_end ? pending != 0 : in.pos < in.size);
        if (left == 0) break;
    }
    ZSTD_freeCCtx(context);
    return out;
}

// A shader pass reading its own last frame saves what ShaderPassEffect::stateBytes says, and
// such a show's entry saves and loads; the entry takes a state as large as a pass at the
// largest Size= with compute images can save, and nothing larger.
TEST_F(CheckpointCacheTest, EveryStateAShaderPassCanSaveFitsAnEntry) {
    std::ofstream(show / "data" / "feedback.glsl")
        << "void mainImage(out vec4 c, in vec2 p) {\n"
           "    c = texture(iChannel0, p / iResolution.xy) * 0.5 + vec4(p / iResolution.xy, 0.5, 1.0);\n"
           "}\n";
    Demo::registerAllEffectTypes();
    Demo::DemoScript script;
    script.effects.push_back({effectTypeId("shader"),
                              "Fragment=data/feedback.glsl\r\nTarget=trail\r\nChannel0=self\r\nSize=64x32\r\n"});
    script.events.push_back(timelineEvent(0, 0.0f, 2.0f, 0));
    writeShow(script);
    lamina::CheckpointCache cache(cacheFolder);
    const lamina::CacheKey k = saveWarmed(cache, 30);
    Demo::StateBytes saved;
    player->system().effects[0]->saveState(saved);
    EXPECT_EQ(saved.size(), Demo::ShaderPassEffect::stateBytes(64, 32, 2, false));
    Demo::FramePlayback& fresh = load();
    const auto loaded = lamina::CheckpointCache(cacheFolder).load(k, fresh, player->system());
    EXPECT_EQ(loaded.outcome, lamina::CheckpointCache::Load::Loaded) << loaded.message;
    EXPECT_GT(fresh.checkpointCount(), 0u);

    // The pass of Size=4096x4096 reading itself that every session used to ignore.
    const int side = Demo::maxShaderTargetSize;
    EXPECT_GE(lamina::maxStateBytes(), Demo::ShaderPassEffect::stateBytes(side, side, 2, true));
    // And the largest cube map pass, six float faces a buffer.
    const int face = Demo::maxCubeTargetSize;
    EXPECT_GE(lamina::maxStateBytes(),
              Demo::ShaderPassEffect::stateBytes(face, face, 2, true, Demo::BufferFormat::Float, true));
    const Demo::PackedState common = Demo::packState(Demo::StateBytes(16, 1));
    for (uint64_t size : {lamina::maxStateBytes(), lamina::maxStateBytes() + 1}) {
        const Demo::PackedState state = zeroPacking(size);
        lamina::EntryToWrite entry;
        entry.checkpoints.push_back({0, 0, {{0, 1}}});
        entry.packings = {&common, &state};
        const std::string path = (root / "limit.entry").string();
        std::string error, why;
        ASSERT_TRUE(lamina::writeEntry(path, k, entry, error)) << error;
        lamina::EntryRead read;
        const auto result = lamina::readEntry(path, k, lamina::EntryShow{{true}}, -1, false, read, why);
        if (size == lamina::maxStateBytes()) {
            EXPECT_EQ(result, lamina::EntryReadResult::Read) << why;
        } else {
            EXPECT_EQ(result, lamina::EntryReadResult::Damaged);
            EXPECT_NE(why.find("larger than any effect saves"), std::string::npos) << why;
        }
    }
}

// Past the limit, the entries written or loaded longest ago go; files that are not the
// cache's are neither counted nor touched.
TEST_F(CheckpointCacheTest, TheLimitDropsTheEntriesUsedLongestAgo) {
    lamina::CheckpointCache cache(cacheFolder);
    std::vector<lamina::CacheKey> keys(4);
    for (size_t i = 0; i < keys.size(); ++i) keys[i].bytes[0] = uint8_t(i + 1);
    Demo::FramePlayback& warmed = load();
    warmed.warm(25, Demo::FramePlayback::noDeadline());
    const auto now = fs::file_time_type::clock::now();
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(cache.save(keys[i], warmed, player->system()).outcome, lamina::CheckpointCache::Save::Written);
        fs::last_write_time(lamina::entryPath(cacheFolder, keys[i]), now - std::chrono::hours(3 - i));
    }
    const uint64_t entryBytes = fs::file_size(lamina::entryPath(cacheFolder, keys[0]));
    writeAll(fs::path(cacheFolder) / "notes.txt", std::vector<uint8_t>(entryBytes * 4, 'x'));
    EXPECT_EQ(cache.info().entries, 3u);
    EXPECT_EQ(cache.info().bytes, 3 * entryBytes);

    // Loading the oldest makes it the newest.
    Demo::FramePlayback& fresh = load();
    ASSERT_EQ(cache.load(keys[0], fresh, player->system()).outcome, lamina::CheckpointCache::Load::Loaded);
    cache.setLimit(3 * entryBytes + entryBytes / 2);
    ASSERT_EQ(cache.save(keys[3], fresh, player->system()).outcome, lamina::CheckpointCache::Save::Written);
    const bool kept[] = {true, false, true, true};
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(fs::exists(lamina::entryPath(cacheFolder, keys[i])), kept[i]) << "entry " << i;
    EXPECT_TRUE(fs::exists(fs::path(cacheFolder) / "notes.txt"));

    // An entry larger than the whole limit is not written.
    cache.setLimit(entryBytes / 2);
    fresh.warm(40, Demo::FramePlayback::noDeadline());
    const auto refused = cache.save(keys[1], fresh, player->system());
    EXPECT_EQ(refused.outcome, lamina::CheckpointCache::Save::Failed);
    EXPECT_NE(refused.message.find("limit"), std::string::npos) << refused.message;
    EXPECT_FALSE(fs::exists(lamina::entryPath(cacheFolder, keys[1])));
}

// A capture from a later frame, with the cache warm, starts from a cached checkpoint and
// writes the same PNG files as a capture that plays every frame before its first. (A process
// opens its audio for one capture, so this show has no sound file; the first test covers the
// stream's state.)
TEST_F(CheckpointCacheTest, ACaptureFromAWarmCacheWritesTheSameFrames) {
    writeShow(showScript(0, 0, false));
    lamina::CheckpointCache cache(cacheFolder);
    saveWarmed(cache, 40);
    const int64_t cached = playback->checkpoints().latestFrameBefore(33);
    ASSERT_GT(cached, 0);
    playback.reset();
    player.reset();

    lamina::CaptureOptions options;
    options.showDir = show.string();
    options.from = 0.55f;  // frame 33
    options.to = 0.6f;
    options.width = 200;
    options.height = 150;
    options.progress = false;
    options.cacheFolder = cacheFolder;
    options.pngDir = (root / "warm").string();
    const lamina::CaptureResult warm = lamina::runCapture(options);
    ASSERT_TRUE(warm.ok) << warm.error;
    EXPECT_EQ(warm.startedAfter, cached);
    EXPECT_EQ(warm.cacheMessage, "");
    options.useCache = false;
    options.pngDir = (root / "cold").string();
    const lamina::CaptureResult cold = lamina::runCapture(options);
    ASSERT_TRUE(cold.ok) << cold.error;
    EXPECT_EQ(cold.startedAfter, -1);
    // A part plays from 0 even with the cache warm, so parts join into one capture's frames.
    options.useCache = true;
    options.from = 0.0f;
    options.part = 2;
    options.partCount = 2;
    options.pngDir = (root / "part").string();
    const lamina::CaptureResult part = lamina::runCapture(options);
    ASSERT_TRUE(part.ok) << part.error;
    EXPECT_EQ(part.startedAfter, -1);

    ASSERT_EQ(warm.frames, 4);
    ASSERT_EQ(cold.frames, warm.frames);
    for (const auto& file : fs::directory_iterator(root / "cold")) {
        const fs::path twin = root / "warm" / file.path().filename();
        EXPECT_TRUE(readAll(file.path()) == readAll(twin)) << file.path().filename();
    }
}

}  // namespace
