#include "script/sync_track_channels.h"

#include <set>

namespace lamina {

bool SyncTrackChannels::add(const Demo::SyncTracksText& settings, std::string& error) {
    if (!settings.problems.empty()) {
        error = settings.problems.front();
        return false;
    }
    if (!settings.tempo) {
        error = "a sync-tracks effect needs a Tempo=BPM line or the show's top-level tempo";
        return false;
    }
    const int32_t first = settings.firstChannel;
    const int32_t end = first + static_cast<int32_t>(settings.tracks.size());
    for (const auto& [a, b] : ranges_)
        if (first < b && a < end) {
            error = "its channels " + std::to_string(first) + ".." + std::to_string(end - 1) +
                    " overlap another sync-tracks effect's; give it a Channel= line";
            return false;
        }
    std::set<std::string> names;
    for (const std::string& name : settings.tracks)
        if (channels_.count(name) || !names.insert(name).second) {
            error = "two tracks are named \"" + name + "\"";
            return false;
        }
    ranges_.emplace_back(first, end);
    for (size_t i = 0; i < settings.tracks.size(); ++i)
        channels_[settings.tracks[i]] = first + static_cast<int32_t>(i);
    return true;
}

std::optional<int32_t> SyncTrackChannels::channelOf(const std::string& track) const {
    auto found = channels_.find(track);
    if (found == channels_.end()) return std::nullopt;
    return found->second;
}

}  // namespace lamina
