#include "live/editor_tracks.h"

#include "atomic_output.h"
#include "script/system.h"
#include "script/timeline.h"
#include "tracks/sync_tracks_effect.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace lamina {
namespace {

template <class Visit>
void forEachSyncTracks(const Demo::System& system, Visit visit) {
    for (int32_t i = 0; i < system.effectCount; ++i)
        if (auto* effect = dynamic_cast<Demo::SyncTracksEffect*>(system.effects[i])) visit(i, *effect);
}

}  // namespace

std::vector<std::string> EditorTracks::declare(const Demo::System& system) {
    std::vector<std::string> added;
    forEachSyncTracks(system, [&](int32_t, Demo::SyncTracksEffect& effect) {
        for (const std::string& name : effect.settings().tracks)
            if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
                names_.push_back(name);
                tracks_.emplace_back();
                added.push_back(name);
            }
    });
    return added;
}

void EditorTracks::connectionStarted() {
    fromEditor_ = true;
    for (Demo::SyncTrack& track : tracks_) track.clear();
}

const Demo::SyncTrack* EditorTracks::track(const std::string& name) const {
    auto at = std::find(names_.begin(), names_.end(), name);
    return at == names_.end() ? nullptr : &tracks_[static_cast<size_t>(at - names_.begin())];
}

void EditorTracks::replaceKeys(const std::string& name, const std::vector<Demo::TrackKey>& keys) {
    auto at = std::find(names_.begin(), names_.end(), name);
    if (at != names_.end()) tracks_[static_cast<size_t>(at - names_.begin())].setKeys(keys);
}

bool EditorTracks::applyKey(const rocket::Message& message, Demo::System& system, double& changedFrom,
                            std::string& error) {
    if (message.track >= tracks_.size()) {
        error = "a key for track " + std::to_string(message.track) + ", which was never asked for";
        return false;
    }
    Demo::SyncTrack& track = tracks_[message.track];
    const int32_t from = track.keyRowBefore(message.row);
    if (message.command == rocket::Command::SetKey)
        track.setKey({message.row, message.value, static_cast<Demo::KeyInterpolation>(message.interpolation)});
    else
        track.deleteKey(message.row);

    const std::string& name = names_[message.track];
    changedFrom = 1e30;
    forEachSyncTracks(system, [&](int32_t index, Demo::SyncTracksEffect& effect) {
        const auto& declared = effect.settings().tracks;
        bool plays = false;
        for (size_t i = 0; i < declared.size(); ++i)
            if (declared[i] == name) {
                effect.tracks()[i] = track;
                plays = true;
            }
        const double rate = effect.settings().rowsPerSecond();
        if (!plays || rate <= 0.0) return;
        for (int32_t e = 0; e < system.eventCount; ++e) {
            const Demo::TimelineEvent* event = system.events[e];
            if (event && event->effectIndex == index)
                changedFrom = std::min(changedFrom, event->start + std::max(0, from) / rate);
        }
    });
    return true;
}

void EditorTracks::pushTo(Demo::System& system) const {
    if (!fromEditor_) return;
    forEachSyncTracks(system, [&](int32_t, Demo::SyncTracksEffect& effect) {
        const auto& declared = effect.settings().tracks;
        for (size_t i = 0; i < declared.size(); ++i)
            if (const Demo::SyncTrack* keyed = track(declared[i])) effect.tracks()[i] = *keyed;
    });
}

bool EditorTracks::save(const std::string& dataDir, std::string& error) const {
    const fs::path folder = fs::path(dataDir) / Demo::trackFolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": cannot create (" + ec.message() + ")";
        return false;
    }
    for (size_t i = 0; i < names_.size(); ++i) {
        const fs::path path = folder / Demo::trackFileName(names_[i]);
        const std::vector<uint8_t> bytes = Demo::trackFileBytes(tracks_[i].keys());
        if (!writeFileAtomically(path.string(), bytes.data(), bytes.size(), error)) return false;
    }
    return true;
}

std::optional<EditorTracks::RowClock> EditorTracks::rowClock(const Demo::System& system) {
    std::optional<RowClock> clock;
    for (int32_t e = 0; e < system.eventCount; ++e) {
        const Demo::TimelineEvent* event = system.events[e];
        if (!event || event->effectIndex < 0 || event->effectIndex >= system.effectCount) continue;
        auto* effect = dynamic_cast<const Demo::SyncTracksEffect*>(system.effects[event->effectIndex]);
        if (!effect || effect->settings().rowsPerSecond() <= 0.0) continue;
        if (!clock || event->start < clock->start) clock = RowClock{event->start, effect->settings().rowsPerSecond()};
    }
    return clock;
}

}  // namespace lamina
