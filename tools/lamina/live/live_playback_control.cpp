// Moving the show: seeks (at once or in slices), play and pause, speed, the loop, the jumps
// by beat and event, and checkpoints laid ahead while it stands.
#include "live/live_session.h"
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

void LiveSession::goTo(int64_t frame) {
    const auto started = std::chrono::steady_clock::now();
    lastMove_ = started;
    if (seeking_) {
        // The reach goes on from where the playback is (playTowards starts over only when
        // the new frame lies behind it or past a checkpoint), within the turns' slices.
        seeking_->to = frame;
        playhead_->seek(static_cast<double>(frame), now());
        needsPresent_ = true;
        return;
    }
    if (playback_->playTowards(frame, started + glance)) {
        if (std::exchange(checkpointBeforeTarget_, false)) playback_->checkpointHere();
        showFrame(frame);
        return;
    }
    // The playhead waits at the target until the frame is there.
    playhead_->seek(static_cast<double>(frame), now());
    seeking_ = Seek{frame, started};
    needsPresent_ = true;
}

void LiveSession::goOnSeeking() {
    const int64_t to = seeking_->to;
    if (!playback_->playTowards(to, std::chrono::steady_clock::now() + slice)) return;
    if (std::exchange(checkpointBeforeTarget_, false)) playback_->checkpointHere();
    seeking_.reset();
    playhead_->seek(static_cast<double>(to), now());
    showFrame(to);
    reportRowToEditor();
}

void LiveSession::cancelSeek() {
    requestedSeek_.reset();
    if (!seeking_) return;
    seeking_.reset();
    playhead_->seek(static_cast<double>(std::max<int64_t>(0, shown_)), now());
    needsPresent_ = true;
}

std::optional<SeekProgress> LiveSession::seeking() const {
    if (requestedSeek_) return SeekProgress{playback_->timeOf(*requestedSeek_), 0.0};
    if (!seeking_) return std::nullopt;
    return SeekProgress{playback_->timeOf(seeking_->to), playback_->reachProgress()};
}

// Checkpoints laid ahead while the show stands still, so later seeks are quick. False when
// there is nothing to do now.
bool LiveSession::warmSlice() {
    const auto started = std::chrono::steady_clock::now();
    const bool standing = playhead_->paused() || shown_ >= static_cast<int64_t>(playhead_->end());
    if (warm_ || !standing || started - lastMove_ < quietBeforeWarming) return false;
    // A frame that costs more than a slice cannot be cut short: the turns that lay it come
    // only after a pause of a few times its cost, so commands in between are answered.
    if (started < heavyWarmUntil_) return false;
    warm_ = playback_->warm(static_cast<int64_t>(playhead_->end()), started + slice);
    const std::chrono::duration<double> cost(playback_->lastFrameCost());
    if (cost > slice)
        heavyWarmUntil_ = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(cost * heavyWarmPauses);
    if (warm_ && cache_) {
        const std::string note = cache_->save(*playback_, player_->system());
        if (!note.empty()) std::fprintf(stderr, "lamina live: %s\n", note.c_str());
    }
    needsPresent_ = true;
    return true;
}

CheckpointReport LiveSession::checkpoints() const {
    CheckpointReport report;
    const Demo::CheckpointStore& store = playback_->checkpoints();
    report.count = store.count();
    report.bytes = store.bytes();
    report.to = store.furthest() < 0 ? 0.0 : playback_->timeOf(store.furthest());
    report.warm = store.furthest() >= static_cast<int64_t>(playhead_->end());
    return report;
}


void LiveSession::pause() { playhead_->pause(now()); }
void LiveSession::play() { playhead_->resume(now()); }

void LiveSession::setShowEnd(const Demo::DemoScript& script) {
    endTime_ = showEndSeconds(script);
    playhead_->setEnd(static_cast<double>(playback_->frameNearest(static_cast<float>(endTime_))), now());
}

int64_t LiveSession::frameOfSeek(double time) const {
    return playback_->frameNearest(static_cast<float>(std::clamp(time, 0.0, endTime_)));
}

int64_t LiveSession::targetFrame() const {
    if (requestedSeek_) return *requestedSeek_;
    return std::max<int64_t>(0, seeking_ ? seeking_->to : shown_);
}

void LiveSession::seek(double time) {
    requestedSeek_.reset();
    const int64_t frame = frameOfSeek(time);
    playhead_->seek(static_cast<double>(frame), now());
    ++seeksRun_;
    // Drawn at once when it is quick, so a screenshot or status that follows sees the new frame.
    goTo(frame);
}

void LiveSession::requestSeek(double time) {
    requestedSeek_ = frameOfSeek(time);
    // A seek stops the warming of this turn and the next, as one carried out would.
    lastMove_ = std::chrono::steady_clock::now();
    needsPresent_ = true;
}

void LiveSession::settleSeek() {
    if (!requestedSeek_) return;
    const int64_t frame = *requestedSeek_;
    requestedSeek_.reset();
    playhead_->seek(static_cast<double>(frame), now());
    ++seeksRun_;
    goTo(frame);
}

void LiveSession::step() {
    if (!playhead_->paused()) pause();
    const int64_t from = seeking_ ? seeking_->to : shown_;
    const int64_t next = std::min<int64_t>(from + 1, static_cast<int64_t>(playhead_->end()));
    playhead_->seek(static_cast<double>(next), now());
    goTo(next);
}

void LiveSession::setSpeed(double speed) { playhead_->setSpeed(speed, now()); }

void LiveSession::setLoop(std::optional<std::pair<double, double>> loop) {
    if (!loop) {
        playhead_->setLoop(std::nullopt, now());
        return;
    }
    const double a = static_cast<double>(playback_->frameNearest(static_cast<float>(loop->first)));
    // Ends at least a frame apart may still round to one frame in float; the loop keeps one.
    const double b = std::max(a + 1.0, static_cast<double>(playback_->frameNearest(static_cast<float>(loop->second))));
    loopFrames_ = std::make_pair(a, b);
    playhead_->setLoop(loopFrames_, now());
}

void LiveSession::setLoopIn() {
    const double a = static_cast<double>(shown_);
    double b = loopFrames_ ? loopFrames_->second : a + 4.0 * 60.0 / tempo() * Demo::FramePlayback::liveFramesPerSecond;
    if (b <= a) b = a + Demo::FramePlayback::liveFramesPerSecond;
    loopFrames_ = std::make_pair(a, b);
    playhead_->setLoop(loopFrames_, now());
}

void LiveSession::setLoopOut() {
    const double b = static_cast<double>(shown_);
    const double a = loopFrames_ && loopFrames_->first < b ? loopFrames_->first : 0.0;
    if (b <= a) return;
    loopFrames_ = std::make_pair(a, b);
    playhead_->setLoop(loopFrames_, now());
}

void LiveSession::toggleLoop() {
    if (playhead_->loop()) playhead_->setLoop(std::nullopt, now());
    else if (loopFrames_) playhead_->setLoop(loopFrames_, now());
}


void LiveSession::jumpBeats(double beats) {
    const double beat = 60.0 / tempo();
    const double origin = beatOrigin();
    // From the beat the current time lies on (or just after), so repeated jumps stay on beats.
    const double current = (time() - origin) / beat;
    const double onBeat = beats > 0 ? std::floor(current + 1e-6) : std::ceil(current - 1e-6);
    seek(std::max(0.0, origin + (onBeat + beats) * beat));
}

void LiveSession::jumpToEvent(int direction) {
    const Demo::System& system = player_->system();
    const double t = time();
    const double epsilon = 0.5 / Demo::FramePlayback::liveFramesPerSecond;
    double best = direction < 0 ? 0.0 : t;
    bool found = direction < 0;
    for (int32_t i = 0; i < system.eventCount; ++i) {
        if (!system.events[i]) continue;
        const double start = system.events[i]->start;
        if (direction < 0 && start < t - epsilon && start > best) best = start;
        if (direction > 0 && start > t + epsilon && (!found || start < best)) {
            best = start;
            found = true;
        }
    }
    if (found) seek(best);
}

bool LiveSession::jumpToMarker(int direction, std::string& error) {
    const double t = time();
    // Compared by the frames a seek reaches, so a marker between two frames is where one
    // stands once there, and never jumped to twice.
    const int64_t here = frameOfSeek(t);
    std::optional<double> best;
    bool any = false;
    for (const ScriptMarker& marker : names_.markers) {
        const double m = marker.time;
        // One the playhead cannot reach would be jumped to again and again.
        if (!(m >= 0.0 && m <= endTime_)) continue;
        any = true;
        const int64_t frame = frameOfSeek(m);
        if (direction < 0 && frame < here && (!best || m > *best)) best = m;
        if (direction > 0 && frame > here && (!best || m < *best)) best = m;
    }
    if (!best) {
        char text[160];
        if (!any)
            std::snprintf(text, sizeof text, "marker: the show has no [[marker]] from 0 to its end (%g s)", endTime_);
        else
            std::snprintf(text, sizeof text, "marker: no marker %s %g s", direction < 0 ? "before" : "after",
                          gridTime(t));
        error = text;
        return false;
    }
    seek(*best);
    return true;
}

void LiveSession::jumpHome() {
    if (loopFrames_) seek(playback_->timeOf(static_cast<int64_t>(loopFrames_->first)));
    else seek(0.0);
}

}  // namespace lamina
