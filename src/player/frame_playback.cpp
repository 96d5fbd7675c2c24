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

// The same bytes as the newest copy kept for the effect share that copy: most effects are
// idle most of the time, and their state does not change between checkpoints.
std::shared_ptr<const StateBytes> shareIfUnchanged(StateBytes&& bytes,
                                                   const std::shared_ptr<const StateBytes>& last) {
    if (last && *last == bytes) return last;
    return std::make_shared<const StateBytes>(std::move(bytes));
}

}  // namespace

FramePlayback::FramePlayback(ShowPlayer& player, int64_t framesPerSecond, bool keepCheckpoints)
    : player_(player),
      fps_(framesPerSecond > 0 ? framesPerSecond : liveFramesPerSecond),
      checkpointInterval_(keepCheckpoints ? 2 * fps_ : 0) {}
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
    setClock(0);
    System& system = player_.system();
    origin_ = Checkpoint();
    origin_.frame = -1;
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
        for (auto& entry : checkpoints_) entry.second.effects.erase(effect);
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
    }
}

void FramePlayback::changedFrom(float from) {
    const int64_t firstChanged = frameNearest(from) - 1;
    for (auto it = checkpoints_.begin(); it != checkpoints_.end();) {
        if (it->first >= firstChanged) it = checkpoints_.erase(it);
        else ++it;
    }
}

void FramePlayback::save(int64_t n) {
    const System& system = player_.system();
    const Checkpoint* previous = checkpoints_.empty() ? &origin_ : &checkpoints_.rbegin()->second;
    Checkpoint checkpoint;
    checkpoint.frame = n;
    checkpoint.randomState = randomState();
    checkpoint.syncChannels.assign(system.syncChannels, system.syncChannels + syncChannelCount);
    checkpoint.gl = GlStateSnapshot::capture();
    for (int32_t i = 0; i < system.effectCount; ++i) {
        const Effect* effect = system.effects[i];
        if (!effect) continue;
        StateBytes bytes;
        effect->saveState(bytes);
        if (bytes.empty()) continue;
        auto last = previous->effects.find(effect);
        checkpoint.effects[effect] = shareIfUnchanged(
            std::move(bytes), last == previous->effects.end() ? nullptr : last->second);
    }
    checkpoints_[n] = std::move(checkpoint);
}

void FramePlayback::restore(const Checkpoint& checkpoint) {
    // The clock first: streams are put back as of its reading.
    setClock(std::max<int64_t>(0, checkpoint.frame));
    System& system = player_.system();
    std::copy(checkpoint.syncChannels.begin(), checkpoint.syncChannels.end(), system.syncChannels);
    for (int32_t i = 0; i < system.effectCount; ++i) {
        Effect* effect = system.effects[i];
        if (!effect) continue;
        auto saved = checkpoint.effects.find(effect);
        if (saved != checkpoint.effects.end()) {
            effect->restoreState(*saved->second);
            continue;
        }
        // Not saved with this checkpoint: new since, and so idle until now.
        auto initial = origin_.effects.find(effect);
        if (initial != origin_.effects.end()) effect->restoreState(*initial->second);
    }
    checkpoint.gl.apply();
    setRandomState(checkpoint.randomState);
    frame_ = checkpoint.frame;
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

void FramePlayback::playFrame(int64_t n, Pass pass) {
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
    if (isCheckpointFrame(n) && checkpoints_.find(n) == checkpoints_.end()) save(n);
}

bool FramePlayback::isCheckpointFrame(int64_t n) const {
    return checkpointInterval_ > 0 && n % checkpointInterval_ == 0;
}

void FramePlayback::reachBefore(int64_t n) {
    if (n <= frame_) {
        auto it = checkpoints_.lower_bound(n);  // the first at or after n
        if (it == checkpoints_.begin()) restore(origin_);
        else restore(std::prev(it)->second);
    }
    reach_.fromFrame = frame_;
    for (int64_t k = frame_ + 1; k < n; ++k) {
        const bool leavesState = k == n - 1 || isCheckpointFrame(k) || endsAnEvent(k);
        playFrame(k, leavesState ? Pass::Render : Pass::Advance);
    }
}

void FramePlayback::playUpTo(int64_t n) {
    if (n < 0) n = 0;
    reach_ = Reach();
    if (frame_ >= n - 1) {
        reach_.fromFrame = frame_;
        return;
    }
    reachBefore(n);
}

void FramePlayback::drawFrame(int64_t n) {
    if (n < 0) n = 0;
    reach_ = Reach();
    reachBefore(n);
    playFrame(n, Pass::Show);
}

}  // namespace Demo
