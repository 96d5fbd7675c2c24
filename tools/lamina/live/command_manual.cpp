#include "live/command_manual.h"

#include "platform/platform.h"

namespace lamina {

using K = LiveCommandKind;

const LiveCommandManual liveCommandManual[] = {
    {"pause", "pause", K::Pause, "Pause at the current time.", nullptr},
    {"play", "play", K::Play, "Play on from the current time.", nullptr},
    {"toggle-play", "toggle-play", K::TogglePlay, "Pause when playing, play when paused.", nullptr},
    {"seek T", "seek 95.5", K::Seek,
     "Go to demo time T seconds, from 0 to the show's end; the frame equals the one playing "
     "through gives. A seek that takes longer than 0.2 s answers at once and goes on; status "
     "shows its progress.",
     nullptr},
    {"step", "step", K::Step, "One frame on, paused.", nullptr},
    {"speed X", "speed 0.5", K::Speed, "Play at X times the speed, 0.25 to 4.", nullptr},
    {"slower", "slower", K::Slower, "Half the speed (down to 0.25).", nullptr},
    {"faster", "faster", K::Faster, "Double the speed (up to 4).", nullptr},
    {"loop A B", "loop 80 96", K::Loop, "Loop from demo time A to B (at least a frame apart).", nullptr},
    {"loop off", "loop off", K::LoopOff, "Play on without the loop.", nullptr},
    {"loop-toggle", "loop-toggle", K::LoopToggle, "The loop off, or the last loop on again.", nullptr},
    {"loop-in", "loop-in", K::LoopIn, "The loop starts at the current time.", nullptr},
    {"loop-out", "loop-out", K::LoopOut, "The loop ends at the current time.", nullptr},
    {"beats N", "beats -16", K::Beats,
     "N whole beats on (back when negative), at the MIDI file's tempo or the script's tempo.",
     nullptr},
    {"event -1|1", "event 1", K::Event, "The previous (-1) or next (1) event start.", nullptr},
    {"marker -1|1", "marker 1", K::Marker,
     "The previous (-1) or next (1) [[marker]] time of the TOML; an error says so when there is "
     "none that way.",
     nullptr},
    {"home", "home", K::Home, "The loop's start, or 0.", nullptr},
    {"cancel-seek", "cancel-seek", K::CancelSeek, "End a seek that is going on where it started.", nullptr},
    {"hud", "hud", K::Hud, "The HUD off or on (on at start in a window, off with --headless); the banner of problems stays.", nullptr},
    {"reload", "reload", K::Reload,
     "Reload the script and its data now. A script that does not compile keeps the last good "
     "show playing.",
     "reloaded, or no change; error with the compiler's FILE:LINE: message"},
    {"quit", "quit", K::Quit, "End the session.", nullptr},
    {"shot PATH", "shot frame95.png", K::Shot, "Write the frame, without the HUD, as an 800 x 600 PNG.",
     "PATH"},
    {"screenshot", "screenshot", K::Screenshot,
     "Write the frame as a PNG named after the time, in the folder the session started in.",
     "wrote PATH"},
    {"status", "status", K::Status,
     "The session's state as one JSON object: time, paused, a seek going on, speed, loop, fps, "
     "checkpoints, the last reload, the load problems, memory and what the HUD shows "
     "(docs/studio.md lists every field).",
     "{...}"},
    {"wait-reload [S]", "wait-reload 20", K::WaitReload,
     "Answer once the next reload has happened (after a save), waiting at most S seconds "
     "(default 10); commands after it wait for it. Standard input only.",
     "and the reload's answer (reloaded, no change, or error with the message); error timeout "
     "when none came"},
};
const size_t liveCommandManualCount = sizeof liveCommandManual / sizeof liveCommandManual[0];

const LiveKeyManual liveKeyManual[] = {
    {"Space", ' ', 0, false, "toggle-play", nullptr},
    {"Left", platform::keys::left, 0, false, "beats -1", "One beat back."},
    {"Right", platform::keys::right, 0, false, "beats 1", "One beat on."},
    {"Shift+Left", platform::keys::left, 0, true, "beats -16", "One phrase of 16 beats back."},
    {"Shift+Right", platform::keys::right, 0, true, "beats 16", "One phrase of 16 beats on."},
    {"PgUp", platform::keys::pageUp, 0, false, "event -1", "The previous event start."},
    {"PgDn", platform::keys::pageDown, 0, false, "event 1", "The next event start."},
    {"Shift+PgUp", platform::keys::pageUp, 0, true, "marker -1", "The previous marker."},
    {"Shift+PgDn", platform::keys::pageDown, 0, true, "marker 1", "The next marker."},
    {"Home", platform::keys::home, 0, false, "home", nullptr},
    {"[", '[', 0, false, "loop-in", nullptr},
    {"]", ']', 0, false, "loop-out", nullptr},
    {"L", 'l', 'L', false, "loop-toggle", nullptr},
    {"-", '-', 0, false, "slower", nullptr},
    {"= or +", '=', '+', false, "faster", nullptr},
    {".", '.', 0, false, "step", nullptr},
    {"H", 'h', 'H', false, "hud", nullptr},
    {"F5", platform::keys::f5, 0, false, "reload", nullptr},
    {"S", 's', 'S', false, "screenshot", nullptr},
    {"Escape", platform::keys::escape, 0, false, nullptr,
     "End a seek that is going on, where it started; otherwise end the session."},
};
const size_t liveKeyManualCount = sizeof liveKeyManual / sizeof liveKeyManual[0];

const LiveCommandManual* manualOf(LiveCommandKind kind) {
    for (const LiveCommandManual& entry : liveCommandManual)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

}  // namespace lamina
