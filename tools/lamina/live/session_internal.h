// What the files of LiveSession share among themselves: the loop's timing constants, the
// messages kept for the banner, the TOML reader and the file watch. Not for other code.
#pragma once

#include "live/live_session.h"
#include "platform/platform.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace lamina::session {

constexpr size_t maxTomlBytes = size_t(64) << 20;
constexpr double debounceSeconds = 0.1;
constexpr double defaultTempo = 120.0;  // beats per minute when neither the TOML nor MIDI says
constexpr double beatsPerBar = 4.0;
// A seek that takes longer than this goes on in slices, with its progress on the HUD.
constexpr auto glance = std::chrono::milliseconds(200);
// The work a turn of the loop does on a long seek, or on laying checkpoints ahead: short
// enough that keys, commands and the editor are answered without a wait anyone notices.
constexpr auto slice = std::chrono::milliseconds(30);
// Checkpoints are laid ahead only once nothing has moved the show for this long: a demo maker
// at work, or a script driving the session, gets the processor first.
constexpr auto quietBeforeWarming = std::chrono::milliseconds(250);
// After a warming turn whose last frame cost more than a slice, the next waits this many times
// that cost: such frames are laid in at most a fifth of the time.
constexpr double heavyWarmPauses = 4.0;

std::string normalAbsolute(const std::string& path);

// The lines loaders wrote about bad files (they are on stderr already), kept for the banner.
void keepFileProblem(const std::string& path, const std::string& what, void*);
void forgetFileProblems();
// A line of the banner, with the file it is about: absolute and normal, as the script
// swapper records the files an effect read; empty for a message about no file.
struct ProblemLine {
    std::string text;
    std::string file;
};
// The messages recorded and the file problems reported since the last call, taken out of
// their records.
std::vector<ProblemLine> takeMessages();

bool readToml(const std::string& path, std::string& text, std::string& error);

}  // namespace lamina::session

namespace lamina {

struct LiveSession::Watch {
    platform::FileWatcher* watcher = nullptr;
    std::set<std::string> pending;  // absolute paths changed and not yet reloaded
    std::chrono::steady_clock::time_point lastChange;
    ~Watch() {
        if (watcher) platform::closeFileWatcher(watcher);
    }
};

}  // namespace lamina
