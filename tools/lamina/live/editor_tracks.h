// The tracks `lamina live` shares with a sync tracker editor: every track the show's
// sync-tracks effects declare, in the order they were asked for (the editor's track index),
// with the keys the editor sent. Once an editor has been connected its keys are the truth:
// they go into every effect playing a track of that name, survive the editor going away and
// the show being reloaded, and are what SAVE_TRACKS writes.
#pragma once

#include "live/rocket_protocol.h"
#include "tracks/sync_track.h"

#include <optional>
#include <string>
#include <vector>

namespace Demo {
class System;
}

namespace lamina {

class EditorTracks {
public:
    // Adds the tracks of the system's sync-tracks effects not declared yet; returns their names,
    // which a connected editor must be asked for.
    std::vector<std::string> declare(const Demo::System& system);
    const std::vector<std::string>& names() const { return names_; }

    // A new connection: every track's keys are cleared, since the editor sends them all again.
    void connectionStarted();

    // Applies a SET_KEY or DELETE_KEY. False with `error` for a track index never asked for.
    // Otherwise every effect playing the track gets the new keys and `changedFrom` is the
    // earliest demo time whose values the change may move.
    bool applyKey(const rocket::Message& message, Demo::System& system, double& changedFrom,
                  std::string& error);
    // Puts the editor's keys into the system's effects (after a reload made new ones). Nothing
    // before the first connection: the effects keep the keys of their files.
    void pushTo(Demo::System& system) const;

    // Writes every track to <dataDir>/data/sync/. False with `error` naming the first file that
    // could not be written.
    bool save(const std::string& dataDir, std::string& error) const;

    // The row at demo time t and back, on the clock of the first sync-tracks event (its start is
    // row 0); none when the show has no playable sync-tracks event.
    struct RowClock {
        double start = 0.0;
        double rowsPerSecond = 0.0;
    };
    static std::optional<RowClock> rowClock(const Demo::System& system);

    const Demo::SyncTrack* track(const std::string& name) const;
    // The keys of a track the demo itself changed (the studio, while no editor is connected);
    // nothing for a name never declared.
    void replaceKeys(const std::string& name, const std::vector<Demo::TrackKey>& keys);

private:
    std::vector<std::string> names_;
    std::vector<Demo::SyncTrack> tracks_;
    bool fromEditor_ = false;
};

}  // namespace lamina
