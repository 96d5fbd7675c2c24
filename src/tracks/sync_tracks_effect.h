// Effect 68: hand-keyed tracks from a sync tracker as sync channels, so animators read them as
// they read the spectrum and the MIDI countdowns.
#pragma once

#include "script/effect.h"
#include "tracks/sync_track.h"
#include "tracks/sync_tracks_text.h"

#include <string>
#include <vector>

namespace Demo {

class SyncTracksEffect : public Effect {
public:
    // The text names the tracks (sync_tracks_text.h). Each track's keys are read from
    // data/sync/<trackFileName> in the working directory. A bad line of the text, and a track
    // file that is missing or damaged, each give one line on stderr; such a track reads 0.
    // Without a tempo the effect writes no channel.
    void init(const char* paramText) override;
    // Writes track i's value at the row of localTime into channel firstChannel + i.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;
    bool writesSyncChannels() const override { return true; }

    const SyncTracksText& settings() const { return settings_; }
    // The row at local time localTime (seconds since the event's start).
    double rowAt(double localTime) const { return localTime * settings_.rowsPerSecond(); }
    // The tracks, in the order of the text; an editor may change their keys between frames.
    std::vector<SyncTrack>& tracks() { return tracks_; }
    const std::vector<SyncTrack>& tracks() const { return tracks_; }

private:
    SyncTracksText settings_;
    std::vector<SyncTrack> tracks_;
};

}  // namespace Demo
