// The name of a show's checkpoints in the cache: a 128-bit hash of everything the state they
// hold depends on, so an entry is found only by a session that would lay the same checkpoints.
//
//   the script's canonical bytes (Demo::writeDemoFile): the effects, their parameter text, the
//     events and animators. Canonical, so the TOML `lamina live` compiles and the demo.demo
//     `lamina capture` reads give the same key when they hold the same show.
//   every file under the show folder's data/, by relative path and content: effects build
//     their meshes, textures and streams from them, and simulations start from what they read.
//   every other file the loaders opened while the show loaded (Demo::setFileOpenObserver), by
//     its path relative to the show folder and its content, or as absent or not a regular
//     file: a shader's #include may name a file anywhere ("../../common.glsl"). Files beside
//     data/ that no loader opened are not in the key.
//   the engine build (a hash of the running executable): another build may simulate, round or
//     lay out its state differently; the engine is linked into the executable.
//   the frame grid (frames per second): checkpoints are frames of one grid, and the frame
//     times every simulation steps by come from it.
//   the frame size: the viewport and the offscreen targets sized from it are in the state.
//   the GL driver (vendor, renderer, version): feedback textures hold pixels the driver
//     rasterised, and a checkpoint's GL state names textures and programs by the numbers this
//     driver gave out while the show loaded.
//
// XXH3's 128-bit hash: the inputs are the user's own files, so what matters is that two
// different shows never meet by chance (that takes about 2^64 entries at 128 bits), and
// speed, since every session start hashes the whole data folder (XXH3 runs at memory speed).
// It is not a cryptographic hash: whoever can write the cache folder or the show can make
// the frames wrong anyway, and every entry is read as untrusted bytes.
#pragma once

#include "player/show_player.h"
#include "script/demo_file.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace lamina {

struct CacheKey {
    std::array<uint8_t, 16> bytes{};
    std::string hex() const;  // 32 lowercase hex digits, the entry's file name
    bool operator==(const CacheKey& other) const { return bytes == other.bytes; }
    bool operator!=(const CacheKey& other) const { return bytes != other.bytes; }
};

// What the frames are drawn by and for, besides the show itself.
struct RenderSetup {
    int64_t framesPerSecond = 60;
    int width = 800;
    int height = 600;
    std::string glDriver;  // currentGlDriver()
    CacheKey engine;       // runningEngine()
};

// The current GL context's vendor, renderer and version, one a line. Needs a current context.
std::string currentGlDriver();

// A hash of the executable at `path`; false with `error` when it cannot be read.
bool engineBuildOf(const std::string& path, CacheKey& engine, std::string& error);
// The running executable's, worked out on the first call (tens of milliseconds) and kept.
bool runningEngine(CacheKey& engine, std::string& error);

// The live grid (60 frames per second, 800 x 600) on the current context, by the running
// engine: what `lamina live` and a capture at 60 fps draw. Needs a current GL context.
bool liveRenderSetup(RenderSetup& setup, std::string& error);

// The key of `script` played with the files of showFolder/data/ and openedFiles (absolute
// paths of every file the loaders opened while the show loaded, as loadShowRecordingFiles or
// Demo::ScriptSwapper::installedFiles give them; the demo file itself not among them) in
// `setup`. False with one line in `error` when a file cannot be read.
bool showCacheKey(const Demo::DemoScript& script, const std::string& showFolder,
                  const std::set<std::string>& openedFiles, const RenderSetup& setup,
                  CacheKey& key, std::string& error);

// player.loadShow(folder), with `files` set to the absolute, normalised path of every file the
// loaders asked for while it ran (found or not), demo.demo left out. Main thread.
Demo::LoadResult loadShowRecordingFiles(Demo::ShowPlayer& player, const std::string& folder,
                                        std::set<std::string>& files);

}  // namespace lamina
