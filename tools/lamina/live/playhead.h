// Where playback should be, from the wall clock: a position on the 60 fps frame grid that
// moves at `speed` frames of show per frame of real time while playing, stands still while
// paused, jumps when seeked, and never leaves 0 to its end frame (playing on holds the end). Pure arithmetic over the times it is given, so the live loop
// and the tests drive it alike.
#pragma once

#include <limits>
#include <optional>
#include <utility>

namespace lamina {

class Playhead {
public:
    static constexpr double minSpeed = 0.25;
    static constexpr double maxSpeed = 4.0;

    // position in frames (fractional), now in seconds of any monotonic clock; end the last
    // frame of the show.
    Playhead(double framesPerSecond, double position, double now,
             double end = std::numeric_limits<double>::infinity());

    double position(double now) const;  // fractional frame, 0 to end
    double end() const { return end_; }
    // A new last frame (a reload changed the show's length); the position and the loop are
    // held inside it.
    void setEnd(double end, double now);
    bool paused() const { return paused_; }
    double speed() const { return speed_; }

    void pause(double now);
    void resume(double now);
    void seek(double position, double now);
    // Clamped to minSpeed..maxSpeed.
    void setSpeed(double speed, double now);

    // The loop, in frames: while it is on, a position at or past its end goes back to its
    // start (keeping how far past the end it was, modulo the loop's length). A loop reaching
    // past the show's end ends there.
    void setLoop(std::optional<std::pair<double, double>> loop, double now);
    const std::optional<std::pair<double, double>>& loop() const { return loop_; }

private:
    double framesPerSecond_;
    double end_;
    double anchorPosition_;
    double anchorTime_;
    double speed_ = 1.0;
    bool paused_ = false;
    std::optional<std::pair<double, double>> loop_;
};

}  // namespace lamina
