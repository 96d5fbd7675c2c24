/*
 * Computes the current frame on demand from an anchor, a position known at one moment, plus the
 * time elapsed since at the current speed. Calls that change speed, pause, loop or end first move
 * the anchor to now, so time already played counts under the old settings. A seek simply replaces
 * the anchor.
 */
#include "live/playhead.h"

#include <algorithm>
#include <cmath>

namespace lamina {

Playhead::Playhead(double framesPerSecond, double position, double now, double end)
    : framesPerSecond_(framesPerSecond),
      end_(std::max(0.0, end)),
      anchorPosition_(std::clamp(position, 0.0, end_)),
      anchorTime_(now) {}

double Playhead::position(double now) const {
    double p = anchorPosition_;
    if (!paused_) p += std::max(0.0, now - anchorTime_) * framesPerSecond_ * speed_;
    // With a loop of 100 to 160, a raw position of 170 is 10 past the end and lands on 110.
    if (loop_ && p >= loop_->second) {
        const double length = loop_->second - loop_->first;
        p = length > 0.0 ? loop_->first + std::fmod(p - loop_->second, length) : loop_->first;
    }
    return std::clamp(p, 0.0, end_);
}

void Playhead::setEnd(double end, double now) {
    anchorPosition_ = position(now);
    anchorTime_ = now;
    end_ = std::max(0.0, end);
    anchorPosition_ = std::min(anchorPosition_, end_);
    // Runs after end_ has changed, so the loop is trimmed to the new end, or switched off if
    // nothing of it remains.
    setLoop(loop_, now);
}

void Playhead::pause(double now) {
    anchorPosition_ = position(now);
    anchorTime_ = now;
    paused_ = true;
}

void Playhead::resume(double now) {
    anchorPosition_ = position(now);
    anchorTime_ = now;
    paused_ = false;
}

void Playhead::seek(double position, double now) {
    anchorPosition_ = std::clamp(position, 0.0, end_);
    anchorTime_ = now;
}

void Playhead::setSpeed(double speed, double now) {
    anchorPosition_ = position(now);
    anchorTime_ = now;
    speed_ = std::clamp(speed, minSpeed, maxSpeed);
}

void Playhead::setLoop(std::optional<std::pair<double, double>> loop, double now) {
    anchorPosition_ = position(now);
    anchorTime_ = now;
    if (loop) loop->second = std::min(loop->second, end_);
    if (loop && !(loop->first < loop->second)) loop.reset();
    loop_ = loop;
}

}  // namespace lamina
