// The commands that drive a live session, whoever sends them: a line of standard input, a
// message of the studio's page, a key in the window or the sync editor's cursor all become a
// LiveCommand, and one dispatcher (command_dispatch.h) carries it out.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace lamina {

enum class LiveCommandKind {
    Pause,
    Play,
    TogglePlay,
    Seek,        // time
    Step,        // one frame forward, paused
    Speed,       // speed
    Slower,      // half the speed
    Faster,      // double the speed
    Loop,        // loopStart, loopEnd
    LoopOff,
    LoopToggle,  // the loop kept while it is off, on again; or off
    LoopIn,      // the loop's start at the current time
    LoopOut,     // the loop's end at the current time
    Beats,       // count: whole beats on (negative: back)
    Event,       // direction: the previous (-1) or next (+1) event start
    Marker,      // direction: the previous (-1) or next (+1) [[marker]] of the TOML
    Home,        // the loop's start, or 0
    CancelSeek,  // a seek going on ends where it started
    Escape,      // the window's Escape: ends a seek going on, else quits
    Hud,         // the window's HUD on or off
    Reload,
    Quit,
    Shot,        // path
    Screenshot,  // a PNG named after the time, in the folder the session started in
    Status,
    WaitReload,  // waitSeconds
};

// Only the fields named beside the kind above carry a value.
struct LiveCommand {
    LiveCommandKind kind = LiveCommandKind::Status;
    double time = 0.0;         // seconds of demo time, >= 0
    double speed = 1.0;        // playback rate, 0.25 to 4
    double loopStart = 0.0;    // seconds, 0 <= loopStart, at least a frame (1/60 s) before loopEnd
    double loopEnd = 0.0;
    double count = 0.0;        // beats, a whole number from -10000 to 10000
    int direction = 1;         // -1 or 1
    double waitSeconds = 10.0; // wall-clock seconds, > 0 and at most a day
    std::string path;          // as typed, may hold spaces; relative to the caller's directory
};

// One line read: a command, an error, or neither when the line is blank (only whitespace),
// which the channel skips without a reply.
struct LiveCommandLine {
    std::optional<LiveCommand> command;
    std::string error;  // e.g. "seek: 'abc' is not a number"; empty unless the line is wrong
    bool blank() const { return !command && error.empty(); }
};

// Parses one line without its newline. Words are separated by spaces or tabs; leading and
// trailing whitespace (a carriage return too) is ignored. Numbers are finite decimals such as
// 12, -0.5, .25 or 1e3; no hex, inf or nan.
LiveCommandLine parseLiveCommand(const std::string& line);

// A command from the network as a JSON object, {"cmd":"seek","time":95.5}: the same commands
// with their arguments as named fields of JSON numbers, checked as the line form checks them.
// Commands that name a file of this machine, wait, or end the session (shot, screenshot,
// wait-reload, quit, and the window's escape) are refused.
LiveCommandLine parseStudioCommand(const nlohmann::json& message);

// The command of a key pressed in the window (a platform key code, '=' for both = and +), or
// none for a key that does nothing.
std::optional<LiveCommand> commandForKey(int keyCode, bool shift);

// The reply line for an error, "error <text>", without the newline; line breaks in the text
// become spaces, so one reply stays one line.
std::string errorReply(const std::string& text);

}  // namespace lamina
