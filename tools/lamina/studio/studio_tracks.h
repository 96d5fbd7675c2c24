// The studio's sync tracks and animator curves: GET /api/tracks and /api/curves/N, and the
// track-set-key, track-delete-key and track-move-key commands (docs/studio.md), answered from
// the session and carried out by it.
//
// Main thread only.
#pragma once

#include "studio/studio_server.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace Demo {
struct DemoScript;
class System;
}

namespace lamina {
class LiveSession;
}

namespace lamina::studio {

// The /api/tracks object: every track the show's sync-tracks effects declare, in the order
// they declare them, with the keys playing now, and the row grid of the first sync-tracks
// event (its start is row 0), as a sync editor is told it.
nlohmann::json tracksJson(const LiveSession& session);

class ShowEditor;

// A track command carried out, as the reply's fields; none when the message is not one. With
// a history, an edit that changed the track's file is a step of it (the file's bytes before
// and after), undone and redone with the TOML's edits.
std::optional<nlohmann::json> trackCommand(LiveSession& session, const nlohmann::json& message,
                                           ShowEditor* history = nullptr);

// The track files of the session in the editor's history: an undo or redo of a key edit gives
// the file its bytes back and the session's channels follow them at once.
void joinTrackHistory(ShowEditor& history, LiveSession& session);

// The seconds between the values of a curve over `duration` seconds: the finest of 1, 2 or 5
// times a power of ten, at least 0.001, that gives at most 2000 values.
double curveStep(double duration);

// The /api/curves/N object for event N of the script, or none when there is no such event.
// Each animator of the event is sampled by the code `lamina script curve` runs; a sync
// channel of a sync-tracks effect reads the track's value where an event of that effect
// plays at the sample's demo time (else the value it last wrote, else 0), the spectrum and
// MIDI channels read 0, as `lamina script curve` reads the channels it is not given.
std::optional<nlohmann::json> curvesJson(const Demo::DemoScript& script, const Demo::System& system, int event);

// GET /api/ names this module answers ("tracks", "curves/N"); none for others.
std::optional<ApiResponse> tracksApi(const LiveSession& session, const std::string& name);

}  // namespace lamina::studio
