// The sync channels a show's sync-tracks effects take, so animators can name a track
// (`sync = "track:camera:zoom"`). The compiler and the decompiler both go through it: an
// effect the compiler would refuse is written back by its type id, which the compiler takes
// as it stands.
#pragma once

#include "tracks/sync_tracks_text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lamina {

constexpr int32_t syncTracksTypeId = 68;

class SyncTrackChannels {
public:
    // Takes an effect's tracks. False with `error` (and nothing taken) when its text has a
    // problem or no tempo, its channels overlap another effect's, or a track name is taken.
    bool add(const Demo::SyncTracksText& settings, std::string& error);
    std::optional<int32_t> channelOf(const std::string& track) const;

private:
    std::map<std::string, int32_t> channels_;
    std::vector<std::pair<int32_t, int32_t>> ranges_;  // [first, end)
};

}  // namespace lamina
