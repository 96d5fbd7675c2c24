// The checkpoint cache on a whole show, measured: the show warmed to its end on the live grid,
// its key worked out, its checkpoints saved, then read back into a fresh load of the show in
// every way a session reads them.
//
//   checkpoint_cache_bench SHOW_DIR CACHE_FOLDER [--engine EXE] [--as-live SHOW.toml] [--to T]
//
// The entry is left in CACHE_FOLDER. --engine keys it for another executable (say, the lamina
// tool, so that `XDG_CACHE_HOME=... lamina capture SHOW_DIR --from A` finds it and its frames
// can be compared with a capture made with --no-cache). --as-live builds the first presentation
// from the TOML as `lamina live` does (a script swapped into an empty system) instead of
// loading SHOW_DIR/demo.demo; the show read back is always SHOW_DIR's, as a capture loads it.
#include "base/file_reader.h"
#include "base/random.h"
#include "cache/cache_folder.h"
#include "cache/cache_key.h"
#include "cache/checkpoint_cache.h"
#include "cache/checkpoint_entry.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/script_swap.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/script_toml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::unique_ptr<Demo::ShowPlayer> openPlayer() {
    platform::setMessageSink(platform::MessageSink::Stderr);
    platform::useSteppingClock(Demo::FramePlayback::liveFramesPerSecond);
    platform::selectAudioMode(platform::AudioMode::Offline);
    Demo::setRandomState(1);
    Demo::PlayerOptions options;
    options.offscreen = true;
    return std::make_unique<Demo::ShowPlayer>(options);
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "checkpoint_cache_bench: %s\n", what.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: checkpoint_cache_bench SHOW_DIR CACHE_FOLDER [--engine EXE] "
                             "[--as-live SHOW.toml] [--to T]\n");
        return 2;
    }
    const std::string showDir = std::filesystem::absolute(argv[1]).string();
    // Absolute: loading a show makes its folder the working directory.
    const std::string folder = std::filesystem::absolute(argv[2]).string();
    std::string engineFile = "/proc/self/exe", toml;
    double to = Demo::showEndTime;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--engine") == 0) engineFile = std::filesystem::absolute(argv[i + 1]).string();
        else if (std::strcmp(argv[i], "--as-live") == 0) toml = std::filesystem::absolute(argv[i + 1]).string();
        else if (std::strcmp(argv[i], "--to") == 0) to = std::atof(argv[i + 1]);
    }

    std::vector<uint8_t> bytes;
    if (Demo::readFileBytes((showDir + "/demo.demo").c_str(), bytes, size_t(256) << 20) != Demo::FileRead::Ok)
        fail("cannot read " + showDir + "/demo.demo");
    const Demo::DemoScript script = Demo::readDemoFile(bytes.data(), bytes.size()).script;

    lamina::CacheKey key;
    lamina::CheckpointCache cache(folder);
    {
        auto player = openPlayer();
        if (!player->hasContext()) fail("no offscreen GL context");
        std::unique_ptr<Demo::ScriptSwapper> swapper;
        std::set<std::string> openedFiles;
        if (toml.empty()) {
            if (lamina::loadShowRecordingFiles(*player, showDir, openedFiles) != Demo::LoadResult::Loaded)
                fail("cannot load " + showDir);
        } else {
            std::vector<char> text;
            Demo::DemoScript compiled;
            std::string error;
            if (Demo::readFileText(toml.c_str(), text, size_t(64) << 20) != Demo::FileRead::Ok ||
                !lamina::scriptFromToml(text.data(), toml, compiled, error))
                fail("cannot compile " + toml + " " + error);
            if (Demo::writeDemoFile(compiled) != Demo::writeDemoFile(script))
                fail(toml + " does not compile to " + showDir + "/demo.demo");
            player->enterFolder(showDir);
            swapper = std::make_unique<Demo::ScriptSwapper>();
            Demo::setRandomState(swapper->swap(player->system(), compiled, {}).originRandomState);
            openedFiles = swapper->installedFiles();
        }
        lamina::RenderSetup setup;
        std::string error;
        auto started = std::chrono::steady_clock::now();
        if (!lamina::liveRenderSetup(setup, error) || !lamina::engineBuildOf(engineFile, setup.engine, error))
            fail(error);
        const double engineSeconds = secondsSince(started);
        started = std::chrono::steady_clock::now();
        if (!lamina::showCacheKey(script, showDir, openedFiles, setup, key, error)) fail(error);
        std::printf("key %s: engine hash %.3f s (%s), show key %.3f s\n", key.hex().c_str(), engineSeconds,
                    engineFile.c_str(), secondsSince(started));

        Demo::FramePlayback playback(*player);
        playback.restart();
        started = std::chrono::steady_clock::now();
        const int64_t until = playback.frameNearest(static_cast<float>(to));
        playback.warm(until, Demo::FramePlayback::noDeadline());
        std::printf("warmed to frame %lld in %.1f s: %zu checkpoints, %.1f MiB packed in memory\n",
                    static_cast<long long>(until), secondsSince(started), playback.checkpointCount(),
                    double(playback.checkpoints().bytes()) / double(1 << 20));

        started = std::chrono::steady_clock::now();
        lamina::CheckpointCache::SaveResult saved = cache.save(key, playback, player->system());
        if (saved.outcome != lamina::CheckpointCache::Save::Written) fail("save: " + saved.message);
        std::printf("saved %zu checkpoints, %.1f MiB on disk, in %.3f s\n", saved.checkpoints,
                    double(saved.bytes) / double(1 << 20), secondsSince(started));
        started = std::chrono::steady_clock::now();
        saved = cache.save(key, playback, player->system());
        std::printf("saved again with nothing new: %s in %.3f s\n",
                    saved.outcome == lamina::CheckpointCache::Save::Unchanged ? "unchanged" : "WRITTEN",
                    secondsSince(started));
    }

    // Read back into a fresh load, as a capture loads the show.
    auto player = openPlayer();
    if (player->loadShow(showDir) != Demo::LoadResult::Loaded) fail("cannot load " + showDir);
    Demo::FramePlayback playback(*player);
    playback.restart();
    lamina::EntryShow show;
    for (int32_t i = 0; i < player->system().effectCount; ++i) {
        Demo::StateBytes state;
        player->system().effects[i]->saveState(state);
        show.stateful.push_back(!state.empty());
    }
    // The best of three: the first read also brings the file into the page cache.
    for (bool verify : {false, true}) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            lamina::EntryRead read;
            std::string why;
            const auto started = std::chrono::steady_clock::now();
            if (lamina::readEntry(lamina::entryPath(folder, key), key, show, -1, verify, read, why) !=
                lamina::EntryReadResult::Read)
                fail("read: " + why);
            best = std::min(best, secondsSince(started));
        }
        std::printf("read the entry %s every packing unpacked: %.3f s\n", verify ? "with" : "without", best);
    }
    auto started = std::chrono::steady_clock::now();
    lamina::CheckpointCache::LoadResult loaded = cache.load(key, playback, player->system());
    if (loaded.outcome != lamina::CheckpointCache::Load::Loaded) fail("load: " + loaded.message);
    std::printf("loaded %zu checkpoints into the store in %.3f s\n", loaded.checkpoints, secondsSince(started));
    playback.restart();
    started = std::chrono::steady_clock::now();
    loaded = cache.load(key, playback, player->system(), playback.frameNearest(static_cast<float>(to / 2)));
    std::printf("loaded the latest checkpoint before %.1f s (%zu) in %.3f s\n", to / 2, loaded.checkpoints,
                secondsSince(started));
    return 0;
}
