// The sync tracker editor's link: its keys applied to the tracks, its cursor and pause sent
// to the session as commands, and the row reported back while playing.
#include "live/live_session.h"
#include "number_text.h"
#include "live/session_internal.h"

#include "audio/midi_file_effect.h"
#include "base/file_problem.h"
#include "base/file_reader.h"
#include "base/random.h"
#include "cache/session_cache.h"
#include "capture/frame_images.h"
#include "live/editor_tracks.h"
#include "live/hud_overlay.h"
#include "live/rocket_link.h"
#include "show_end.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/script_swap.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/script_toml.h"
#include "shell/gl_window.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace lamina {

using namespace session;

void LiveSession::serviceEditor() {
    if (!editor_) return;
    Demo::System& system = player_->system();
    std::vector<rocket::Message> messages;
    if (editor_->poll(now(), messages)) {
        // The editor sends every key of the tracks asked for: they start empty, as its do.
        editorTracks_->connectionStarted();
        ++tracksRevision_;
        editorTracks_->pushTo(system);
        for (const std::string& name : editorTracks_->names()) editor_->send(rocket::encodeGetTrack(name));
        playback_->changedFrom(0.0f);
        warm_ = false;
        lastRowSent_ = -1;
        if (playhead_->paused()) goTo(targetFrame());
    }
    double changedFrom = 1e30;
    bool dropped = false;
    for (const rocket::Message& message : messages) {
        switch (message.command) {
        case rocket::Command::SetKey:
        case rocket::Command::DeleteKey: {
            double from = 0.0;
            std::string error;
            if (!editorTracks_->applyKey(message, system, from, error)) {
                editor_->drop("malformed message: " + error);
                dropped = true;
                break;
            }
            changedFrom = std::min(changedFrom, from);
            ++tracksRevision_;
            break;
        }
        case rocket::Command::SetRow:
            if (auto clock = EditorTracks::rowClock(system)) {
                // A row past the show's end seeks to the end. The rows of a burst (the editor
                // scrubbing) merge into one seek to the last (LiveSession::requestSeek).
                LiveCommand seek;
                seek.kind = LiveCommandKind::Seek;
                seek.time = std::clamp(clock->start + message.row / clock->rowsPerSecond, 0.0, endTime_);
                queued_.push_back(seek);
                lastRowSent_ = message.row;
            }
            break;
        case rocket::Command::Pause: {
            LiveCommand pause;
            pause.kind = message.pause ? LiveCommandKind::Pause : LiveCommandKind::Play;
            queued_.push_back(pause);
            break;
        }
        case rocket::Command::SaveTracks: {
            std::string error;
            if (editorTracks_->save(dataDir_, error))
                std::fprintf(stderr, "lamina live: saved %s in %s/%s\n",
                             counted(static_cast<long long>(editorTracks_->names().size()), "track").c_str(),
                             dataDir_.c_str(), Demo::trackFolder);
            else
                std::fprintf(stderr, "lamina live: %s\n", error.c_str());
            break;
        }
        case rocket::Command::GetTrack: break;  // never sent by an editor; the decoder refuses it
        }
        if (dropped) break;  // nothing after a bad message is trusted
    }
    if (changedFrom < 1e30) {
        playback_->changedFrom(static_cast<float>(changedFrom - 1.0 / Demo::FramePlayback::liveFramesPerSecond));
        warm_ = false;
        // The frame on screen shows the keys at once, playing or not.
        goTo(targetFrame());
    }
}

// While playing, the editor's cursor follows the show.
void LiveSession::reportRowToEditor() {
    if (!editor_ || !editor_->connected() || playhead_->paused()) return;
    auto clock = EditorTracks::rowClock(player_->system());
    if (!clock) return;
    const double row = std::floor((time() - clock->start) * clock->rowsPerSecond + 1e-9);
    if (row < 0.0 || row > 2147483647.0) return;
    const int32_t whole = static_cast<int32_t>(row);
    if (whole == lastRowSent_) return;
    editor_->send(rocket::encodeSetRow(whole));
    lastRowSent_ = whole;
}

bool LiveSession::editorConnected() const { return editor_ && editor_->connected(); }
}  // namespace lamina

namespace lamina {

std::string LiveSession::editorAddress() const { return editor_ ? editor_->address() : std::string(); }

}  // namespace lamina
