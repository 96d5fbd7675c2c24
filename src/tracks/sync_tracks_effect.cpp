#include "tracks/sync_tracks_effect.h"

#include "base/file_problem.h"
#include "script/system.h"
#include "script/timeline.h"
#include "tracks/track_file.h"

#include <cstdio>

namespace Demo {

void SyncTracksEffect::init(const char* paramText) {
    settings_ = parseSyncTracksText(paramText ? paramText : "");
    for (const std::string& problem : settings_.problems) std::fprintf(stderr, "sync-tracks: %s\n", problem.c_str());
    if (!settings_.tempo) std::fprintf(stderr, "sync-tracks: no Tempo line; its tracks are not played\n");
    tracks_.assign(settings_.tracks.size(), SyncTrack());
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const std::string path = std::string(trackFolder) + "/" + trackFileName(settings_.tracks[i]);
        std::vector<TrackKey> keys;
        std::string problem;
        if (readTrackFile(path, keys, problem)) tracks_[i].setKeys(std::move(keys));
        else reportFileProblem(path, problem);
    }
}

void SyncTracksEffect::render(float*, float localTime, float, float, float) {
    if (!system || !system->syncChannels || !settings_.tempo) return;
    const double row = rowAt(localTime);
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const int64_t channel = settings_.firstChannel + static_cast<int64_t>(i);
        if (channel < firstTrackChannel || channel >= syncChannelCount) break;
        system->syncChannels[channel] = static_cast<float>(tracks_[i].valueAt(row));
    }
}

void SyncTracksEffect::advance(float* params, float localTime, float frameTime, float startTime,
                               float duration) {
    render(params, localTime, frameTime, startTime, duration);
}

}  // namespace Demo
