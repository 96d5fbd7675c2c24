// What the manual says of live's commands and keys: one entry per command line form and per
// key, each with an example the parser must read as the entry says (tests check it against
// parseLiveCommand and commandForKey), so lamina(1) lists what the session takes.
#pragma once

#include "live/session_command.h"

#include <cstddef>

namespace lamina {

struct LiveCommandManual {
    const char* form;     // as typed: "seek T", "loop A B"
    const char* example;  // a line of that form: "seek 95.5"
    LiveCommandKind kind;
    const char* does;
    const char* reply;    // after "ok"; null for a bare "ok"
};
extern const LiveCommandManual liveCommandManual[];
extern const size_t liveCommandManualCount;

struct LiveKeyManual {
    const char* key;      // as printed on the key: "Shift+Left", "PgUp"
    int keyCode;          // platform key code
    int alias;            // another code of the same key ('L' beside 'l'), or 0
    bool shift;
    const char* command;  // the line the key equals: "beats -16"; null for a key of its own
    const char* does;     // what the key does: for a key without a command line, or in place
                          // of the command's words where the key fixes its argument; or null
};
extern const LiveKeyManual liveKeyManual[];
extern const size_t liveKeyManualCount;

// The entry of a command kind, or null (the window's Escape has none: it is a key only).
const LiveCommandManual* manualOf(LiveCommandKind kind);

}  // namespace lamina
