#include "player/frame_playback.h"

#include "base/random.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_clock.h"
#include "player/show_player.h"

#include <algorithm>
#include <cmath>

namespace Demo {
namespace {

// Effects that feed a texture back into itself draw and copy it in the framebuffer's
// lower-left corner, at most this many pixels wide and high (the slime's trail is 256).
constexpr int feedbackCorner = 256;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool passed(FramePlayback::Deadline deadline) {
    return deadline != FramePlayback::noDeadline() && std::chrono::steady_clock::now() >= deadline;
}

// True when a frame costing `cost` seconds, started now, would end after the deadline.
bool wouldOverrun(FramePlayback::Deadline deadline, double cost) {
    if (deadline == FramePlayback::noDeadline()) return false;
    const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    return cost > left;
}

}  // namespace

FramePlayback::FramePlayback(ShowPlayer& player, int64_t framesPerSecond, bool keepCheckpoints)
    : player_(player),
      fps_(framesPerSecond > 0 ? framesPerSecond : liveFramesPerSecond),
      keepCheckpoints_(keepCheckpoints),
      costClock_(steadySeconds) {}
FramePlayback::~FramePlayback() = default;

float FramePlayback::timeOf(int64_t n) const {
    return steppedFrame(n, fps_, player_.system().timeOffset, 0.0f).time;
}

int64_t FramePlayback::frameNearest(float t) const {
    const double n = std::round((static_cast<double>(t) - player_.system().timeOffset) *
                                static_cast<double>(fps_));
    if (!(n > 0.0)) return 0;
    return static_cast<int64_t>(std::min(n, 1e12));
}

void FramePlayback::setClock(int64_t tick) {
    platform::stepClock(tick - platform::clockCounter());
}

void FramePlayback::restart() {
    checkpoints_.clear();
    frame_ = -1;
    stale_ = false;
    reachTarget_ = -1;
    costSinceCheckpoint_ = 0.0;
    setClock(0);
    System& system = player_.system();
    origin_ = Origin();
    origin_.randomState = randomState();
    origin_.syncChannels.assign(system.syncChannels, system.syncChannels + syncChannelCount);
    origin_.gl = GlStateSnapshot::capture();
    for (int32_t i = 0; i < system.effectCount; ++i) {
        const Effect* effect = system.effects[i];
        if (!effect) continue;
        StateBytes bytes;
        effect->saveState(bytes);
        if (!bytes.empty()) origin_.effects[effect] = std::make_shared<const StateBytes>(std::move(bytes));
    }
}

void FramePlayback::edited(float from, const std::vector<const Effect*>& removed,
                           const std::vector<Effect*>& added, uint32_t originRandomState) {
    changedFrom(from);
    // A deleted effect's address may come back for a new one: nothing of it may stay.
    for (const Effect* effect : removed) {
        origin_.effects.erase(effect);
        checkpoints_.forget(effect);
    }
    for (Effect* effect : added) {
        StateBytes bytes;
        effect->saveState(bytes);
        if (!bytes.empty()) origin_.effects[effect] = std::make_shared<const StateBytes>(std::move(bytes));
    }
    if (originRandomState != origin_.randomState) {
        // Every frame depends on the generator's state after loading.
        origin_.randomState = originRandomState;
        checkpoints_.clear();
        stale_ = true;
    }
}

void FramePlayback::changedFrom(float from) {
    const int64_t firstChanged = frameNearest(from) - 1;
    checkpoints_.dropFrom(firstChanged);
    reachTarget_ = -1;
    // What has played since no longer follows from the show: the next reach starts afresh.
    if (frame_ >= firstChanged) stale_ = true;
}

void FramePlayback::save(int64_t n) {
    const System& system = player_.system();
    StateBytes common;
    StateWriter writer(common);
    writer.write(randomState());
    writer.write(std::vector<float>(system.syncChannels, system.syncChannels + syncChannelCount));
    GlStateSnapshot::capture().write(writer);
    Checkpoint checkpoint;
    checkpoint.frame = n;
    checkpoint.common = checkpoints_.pack(&origin_, std::move(common));
    for (int32_t i = 0; i < system.effectCount; ++i) {
        const Effect* effect = system.effects[i];
        if (!effect) continue;
        StateBytes bytes;
        effect->saveState(bytes);
        if (!bytes.empty()) checkpoint.effects[effect] = checkpoints_.pack(effect, std::move(bytes));
    }
    checkpoints_.add(std::move(checkpoint));
    costSinceCheckpoint_ = 0.0;
}

bool FramePlayback::restore(const Checkpoint& checkpoint) {
    // Everything is unpacked before anything is put back: a damaged packing changes nothing.
    System& system = player_.system();
    StateBytes common;
    if (!checkpoint.common || !unpackState(*checkpoint.common, common)) return false;
    StateReader reader(common);
    uint32_t random = 0;
    std::vector<float> sync(syncChannelCount);
    GlStateSnapshot gl;
    reader.read(random);
    reader.read(sync);
    if (!gl.read(reader) || !reader.ok()) return false;
    std::vector<std::pair<Effect*, StateBytes>> states;
    for (int32_t i = 0; i < system.effectCount; ++i) {
        Effect* effect = system.effects[i];
        if (!effect) continue;
        auto saved = checkpoint.effects.find(effect);
        if (saved != checkpoint.effects.end()) {
            states.emplace_back(effect, StateBytes());
            if (!unpackState(*saved->second, states.back().second)) return false;
            continue;
        }
        // Not saved with this checkpoint: new since, and so idle until now.
        auto initial = origin_.effects.find(effect);
        if (initial != origin_.effects.end()) states.emplace_back(effect, *initial->second);
    }
    // The clock first: streams are put back as of its reading.
    setClock(std::max<int64_t>(0, checkpoint.frame));
    std::copy(sync.begin(), sync.end(), system.syncChannels);
    for (auto& state : states) state.first->restoreState(state.second);
    gl.apply();
    setRandomState(random);
    frame_ = checkpoint.frame;
    stale_ = false;
    costSinceCheckpoint_ = 0.0;
    return true;
}

void FramePlayback::restoreOrigin() {
    setClock(0);
    System& system = player_.system();
    std::copy(origin_.syncChannels.begin(), origin_.syncChannels.end(), system.syncChannels);
    for (int32_t i = 0; i < system.effectCount; ++i) {
        Effect* effect = system.effects[i];
        if (!effect) continue;
        auto initial = origin_.effects.find(effect);
        if (initial != origin_.effects.end()) effect->restoreState(*initial->second);
    }
    origin_.gl.apply();
    setRandomState(origin_.randomState);
    frame_ = -1;
    stale_ = false;
    costSinceCheckpoint_ = 0.0;
}

void FramePlayback::restoreLatestBefore(int64_t n) {
    while (const Checkpoint* checkpoint = checkpoints_.latestBefore(n)) {
        if (restore(*checkpoint)) return;
        checkpoints_.drop(checkpoint->frame);  // damaged: never trusted again
    }
    restoreOrigin();
}

bool FramePlayback::endsAnEvent(int64_t n) const {
    const System& system = player_.system();
    const float t = timeOf(n), next = timeOf(n + 1);
    for (int32_t i = 0; i < system.eventCount; ++i) {
        const TimelineEvent* e = system.events[i];
        if (!e) continue;
        const float end = e->start + e->duration;
        if (e->start < t && t < end && !(e->start < next && next < end)) return true;
    }
    return false;
}

bool FramePlayback::checkpointDue() const {
    return keepCheckpoints_ && costSinceCheckpoint_ >= checkpointCost_;
}

void FramePlayback::playFrame(int64_t n, Pass pass) {
    const double started = costClock_();
    setClock(n);
    const SteppedFrame at = steppedFrame(n, fps_, player_.system().timeOffset, 0.0f);
    System& system = player_.system();
    if (pass != Pass::Show && !system.canAdvanceWithoutDrawing(at.time)) pass = Pass::Draw;
    switch (pass) {
    case Pass::Show:
        player_.drawFrame(at.time, at.frameTime);
        break;
    case Pass::Draw:
        // Only the corner where the feedback textures are drawn and copied back is filled;
        // the rest of an unseen frame would cost most of its time and matter to nothing.
        glPushAttrib(GL_SCISSOR_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, feedbackCorner, feedbackCorner);
        player_.drawFrame(at.time, at.frameTime);
        glPopAttrib();
        ++reach_.drawnUnseen;
        break;
    case Pass::Render:
        // Every state change of the frame, none of its fragments.
        glEnable(GL_RASTERIZER_DISCARD);
        player_.drawFrame(at.time, at.frameTime);
        glDisable(GL_RASTERIZER_DISCARD);
        ++reach_.rendered;
        break;
    case Pass::Advance:
        system.advanceFrame(at.time, at.frameTime);
        ++reach_.advanced;
        break;
    }
    frame_ = n;
    lastFrameCost_ = costClock_() - started;
    costSinceCheckpoint_ += lastFrameCost_;
    // Passing a checkpoint starts the count again: the next one is a tenth of a second on.
    if (checkpoints_.has(n)) costSinceCheckpoint_ = 0.0;
}

// Frame k on the way to another: its GL state is made only where a later frame reads it.
void FramePlayback::playUnseen(int64_t k, bool leavesState) {
    const bool checkpoint = checkpointDue() && !checkpoints_.has(k);
    playFrame(k, leavesState || checkpoint ? Pass::Render : Pass::Advance);
    if (checkpoint) save(k);
}

void FramePlayback::startReach(int64_t n) {
    reach_ = Reach();
    // Backwards, or forwards past a checkpoint: from the latest checkpoint before n.
    if (stale_ || n <= frame_ || checkpoints_.latestFrameBefore(n) > frame_) restoreLatestBefore(n);
    reach_.fromFrame = frame_;
    reachStart_ = frame_;
    reachTarget_ = n;
}

bool FramePlayback::playTowards(int64_t n, Deadline deadline) {
    if (n < 0) n = 0;
    if (reachTarget_ != n || frame_ >= n) startReach(n);
    while (frame_ < n - 1) {
        const int64_t k = frame_ + 1;
        playUnseen(k, k == n - 1 || endsAnEvent(k));
        if (passed(deadline)) break;
    }
    return frame_ == n - 1;
}

void FramePlayback::checkpointHere() {
    if (keepCheckpoints_ && !stale_ && frame_ >= 0 && !checkpoints_.has(frame_)) save(frame_);
}

double FramePlayback::reachProgress() const {
    if (reachTarget_ < 0) return 1.0;
    const double whole = static_cast<double>(reachTarget_ - 1 - reachStart_);
    if (whole <= 0.0) return 1.0;
    return std::clamp(static_cast<double>(frame_ - reachStart_) / whole, 0.0, 1.0);
}

bool FramePlayback::warm(int64_t until, Deadline deadline) {
    if (!keepCheckpoints_) return true;
    reachTarget_ = -1;
    if (until < 0) until = 0;
    const int64_t furthest = checkpoints_.furthest();
    if (furthest >= until) return true;
    // On from the furthest checkpoint, or from the frame played when that is later.
    if (stale_ || frame_ < furthest || frame_ >= until) restoreLatestBefore(furthest + 1);
    for (bool first = true; frame_ < until; first = false) {
        if (!first && wouldOverrun(deadline, lastFrameCost_)) break;
        const int64_t k = frame_ + 1;
        if (k == until) {
            playFrame(k, Pass::Render);
            save(k);
        } else {
            playUnseen(k, endsAnEvent(k));
        }
        if (passed(deadline)) break;
    }
    return checkpoints_.furthest() >= until;
}

void FramePlayback::playUpTo(int64_t n) {
    if (n < 0) n = 0;
    if (!stale_ && frame_ >= n - 1) {
        reach_ = Reach();
        reach_.fromFrame = frame_;
        return;
    }
    playTowards(n, noDeadline());
    reachTarget_ = -1;
}

void FramePlayback::drawFrame(int64_t n) {
    if (n < 0) n = 0;
    playTowards(n, noDeadline());
    playFrame(n, Pass::Show);
    reachTarget_ = -1;
    if (checkpointDue() && !checkpoints_.has(n)) save(n);
}

}  // namespace Demo
