// Sync-track keys edited from the studio: written to the track's file, then played at once.
#include "live/live_session.h"
#include "live/session_internal.h"

#include "atomic_output.h"
#include "base/file_reader.h"
#include "live/editor_tracks.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "script/system.h"
#include "tracks/sync_tracks_effect.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace lamina {

using namespace session;

namespace {

constexpr int64_t lastRow = 2147483647;  // rows are 32-bit on disk and on the editor's wire

bool rowOk(int64_t row, const char* what, std::string& error) {
    if (row >= 0 && row <= lastRow) return true;
    error = std::string(what) + " " + std::to_string(row) + " is not a row (0 to 2147483647)";
    return false;
}

// The banner's lines about a track file the session has just written: no longer true.
void forgetProblemsOf(std::vector<session::ProblemLine>& lines, const std::string& file) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const session::ProblemLine& line) { return line.file == file; }),
                lines.end());
}

}  // namespace

std::string LiveSession::trackFilePath(const std::string& track) const {
    return normalAbsolute((fs::path(dataDir_) / Demo::trackFolder / Demo::trackFileName(track)).string());
}

bool LiveSession::editorRefusesKeys(std::string& error) const {
    if (!editorConnected()) return false;
    error = "the sync editor at " + editorAddress() +
            " holds the keys while it is connected, and an editor takes no keys from the demo: "
            "set them there (or close it to edit them here)";
    return true;
}

// The keys playing now: those of the first effect that declares the track.
const Demo::SyncTrack* LiveSession::playingTrack(const std::string& track) const {
    const Demo::System& system = player_->system();
    for (int32_t i = 0; i < system.effectCount; ++i)
        if (auto* effect = dynamic_cast<const Demo::SyncTracksEffect*>(system.effects[i])) {
            const auto& declared = effect->settings().tracks;
            for (size_t t = 0; t < declared.size(); ++t)
                if (declared[t] == track) return &effect->tracks()[t];
        }
    return nullptr;
}

bool LiveSession::editTrackKey(const TrackKeyEdit& edit, std::string& error) {
    if (editorRefusesKeys(error)) return false;
    const Demo::SyncTrack* playing = playingTrack(edit.track);
    if (!playing) {
        error = "no sync-tracks effect has a track named \"" + edit.track + "\"";
        return false;
    }
    if (!rowOk(edit.row, "row", error)) return false;
    if (edit.kind == TrackKeyEdit::Kind::Move && !rowOk(edit.toRow, "to_row", error)) return false;
    if (edit.value && !(std::isfinite(*edit.value) && std::fabs(*edit.value) <= 3.4028234663852886e38)) {
        error = "the value is not a finite 32-bit number";
        return false;
    }
    const int32_t row = static_cast<int32_t>(edit.row);
    Demo::SyncTrack track = *playing;
    int32_t firstRow = track.keyRowBefore(row);
    switch (edit.kind) {
    case TrackKeyEdit::Kind::Set: {
        if (!edit.value) {
            error = "a key needs a value";
            return false;
        }
        Demo::KeyInterpolation interpolation = Demo::KeyInterpolation::Step;
        for (const Demo::TrackKey& key : track.keys())
            if (key.row == row) interpolation = key.interpolation;
        track.setKey({row, static_cast<float>(*edit.value), edit.interpolation.value_or(interpolation)});
        break;
    }
    case TrackKeyEdit::Kind::Delete:
        if (!track.deleteKey(row)) {
            error = "\"" + edit.track + "\" has no key on row " + std::to_string(row);
            return false;
        }
        break;
    case TrackKeyEdit::Kind::Move: {
        const auto& keys = track.keys();
        auto at = std::find_if(keys.begin(), keys.end(), [&](const Demo::TrackKey& k) { return k.row == row; });
        if (at == keys.end()) {
            error = "\"" + edit.track + "\" has no key on row " + std::to_string(row);
            return false;
        }
        Demo::TrackKey moved = *at;
        moved.row = static_cast<int32_t>(edit.toRow);
        if (edit.value) moved.value = static_cast<float>(*edit.value);
        firstRow = std::min(firstRow, track.keyRowBefore(moved.row));
        track.deleteKey(row);
        track.setKey(moved);  // a key already on the row it lands on is replaced
        break;
    }
    }

    // The file first: when it cannot be written nothing plays what it does not hold.
    const fs::path folder = fs::path(dataDir_) / Demo::trackFolder;
    const std::string path = trackFilePath(edit.track);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::vector<uint8_t> bytes = Demo::trackFileBytes(track.keys());
    if (!writeFileAtomically(path, bytes.data(), bytes.size(), error)) return false;
    writtenTracks_[path] = bytes;
    forgetProblemsOf(loadMessages_, path);
    playTrackKeys(edit.track, track, firstRow);
    return true;
}

bool LiveSession::restoreTrackFile(const std::string& track, const std::optional<std::vector<uint8_t>>& bytes,
                                   std::string& error) {
    if (editorRefusesKeys(error)) return false;
    // What a load of these bytes plays: a file that is not there, or that does not read as a
    // track, holds no keys.
    std::vector<Demo::TrackKey> keys;
    std::string problem;
    if (bytes && !Demo::parseTrackBytes(bytes->data(), bytes->size(), keys, problem)) keys.clear();
    const std::string path = trackFilePath(track);
    std::error_code ec;
    if (bytes) {
        fs::create_directories(fs::path(dataDir_) / Demo::trackFolder, ec);
        if (!writeFileAtomically(path, bytes->data(), bytes->size(), error)) return false;
        writtenTracks_[path] = *bytes;
        forgetProblemsOf(loadMessages_, path);
    } else {
        if (!fs::remove(path, ec) && ec) {
            error = path + ": cannot remove (" + ec.message() + ")";
            return false;
        }
        writtenTracks_[path] = {};  // no file: never the bytes of one
    }
    Demo::SyncTrack restored;
    restored.setKeys(keys);
    // Values change from the key before the first one that differs.
    std::optional<int32_t> firstRow = -1;
    if (const Demo::SyncTrack* playing = playingTrack(track)) {
        const std::vector<Demo::TrackKey>& old = playing->keys();
        size_t same = 0;
        while (same < old.size() && same < keys.size() && old[same] == keys[same]) ++same;
        if (same < old.size() || same < keys.size()) {
            const int32_t row = same == old.size()    ? keys[same].row
                                : same == keys.size() ? old[same].row
                                                      : std::min(old[same].row, keys[same].row);
            firstRow = std::min(playing->keyRowBefore(row), restored.keyRowBefore(row));
        } else {
            firstRow.reset();  // the same keys: nothing plays otherwise
        }
    }
    playTrackKeys(track, restored, firstRow);
    return true;
}

void LiveSession::playTrackKeys(const std::string& trackName, const Demo::SyncTrack& track,
                                std::optional<int32_t> firstRow) {
    Demo::System& system = player_->system();
    double changedFrom = 1e30;
    for (int32_t index = 0; index < system.effectCount; ++index) {
        auto* effect = dynamic_cast<Demo::SyncTracksEffect*>(system.effects[index]);
        if (!effect) continue;
        const auto& declared = effect->settings().tracks;
        bool plays = false;
        for (size_t t = 0; t < declared.size(); ++t)
            if (declared[t] == trackName) {
                effect->tracks()[t] = track;
                plays = true;
            }
        const double rate = effect->settings().rowsPerSecond();
        if (!plays || rate <= 0.0 || !firstRow) continue;
        for (int32_t e = 0; e < system.eventCount; ++e) {
            const Demo::TimelineEvent* event = system.events[e];
            if (event && event->effectIndex == index)
                changedFrom = std::min(changedFrom, event->start + std::max(0, *firstRow) / rate);
        }
    }
    if (editorTracks_) editorTracks_->replaceKeys(trackName, track.keys());
    ++tracksRevision_;
    if (changedFrom < 1e30) {
        playback_->changedFrom(static_cast<float>(changedFrom - 1.0 / Demo::FramePlayback::liveFramesPerSecond));
        warm_ = false;
        goTo(targetFrame());
    }
    needsPresent_ = true;
}

// A track file whose bytes are still those the session wrote, or a temporary file beside
// one that is gone again: the session's own write, which changes nothing it plays.
bool LiveSession::ownTrackWrite(const std::string& absolutePath) const {
    const fs::path path(absolutePath);
    const std::string folder = normalAbsolute((fs::path(dataDir_) / Demo::trackFolder).string());
    if (writtenTracks_.empty()) return false;
    if (absolutePath == folder) return true;  // made for the first file written
    if (path.parent_path().string() != folder) return false;
    const std::string name = path.filename().string();
    if (!name.empty() && name[0] == '.') {
        std::error_code ec;
        return !fs::exists(path, ec);
    }
    auto written = writtenTracks_.find(absolutePath);
    if (written == writtenTracks_.end()) return false;
    if (written->second.empty()) {  // removed by the session
        std::error_code ec;
        return !fs::exists(path, ec);
    }
    std::vector<uint8_t> bytes;
    return Demo::readFileBytesUnobserved(absolutePath.c_str(), bytes, written->second.size() + 1) == Demo::FileRead::Ok &&
           bytes == written->second;
}

}  // namespace lamina
