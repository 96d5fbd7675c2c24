// The one place a LiveCommand is carried out, whichever controller sent it (stdin, the
// studio's page, a key in the window, the sync editor): what the command does to the session
// and what its reply says.
#pragma once

#include "live/session_command.h"
#include "live/status_json.h"

#include <optional>
#include <string>

namespace lamina {

class LiveSession;

struct CommandResult {
    bool ok = true;
    std::string message;              // after "ok" (may be empty), or the error
    std::optional<LiveStatus> status; // for the status command
};

// Main thread, between two turns of the session. wait-reload needs the caller's loop and is
// refused here.
CommandResult runLiveCommand(LiveSession& session, const LiveCommand& command);

// The session's state as the status command reports it.
LiveStatus statusOf(const LiveSession& session);

}  // namespace lamina
