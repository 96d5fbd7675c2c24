// The command channel of `lamina live`: one command per line of standard input.
#pragma once

#include <optional>
#include <string>

namespace lamina {

enum class LiveCommandKind {
    Pause,
    Play,
    Seek,        // time
    Step,        // one frame forward, paused
    Speed,       // speed
    Loop,        // loopStart, loopEnd
    LoopOff,
    Reload,
    Quit,
    Shot,        // path
    Status,
    WaitReload,  // waitSeconds
};

// Only the fields named beside the kind above carry a value.
struct LiveCommand {
    LiveCommandKind kind = LiveCommandKind::Status;
    double time = 0.0;         // seconds of demo time, >= 0
    double speed = 1.0;        // playback rate, 0.25 to 4
    double loopStart = 0.0;    // seconds, 0 <= loopStart < loopEnd
    double loopEnd = 0.0;
    double waitSeconds = 10.0; // wall-clock seconds, > 0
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

// The reply line for an error, "error <text>", without the newline; line breaks in the text
// become spaces, so one reply stays one line.
std::string errorReply(const std::string& text);

}  // namespace lamina
