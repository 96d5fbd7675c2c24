// Plays a loaded show frame by frame on the stepping clock's grid of F frames per second, the
// grid of `lamina capture --fps F` (60 for lamina live), and jumps to any frame of it. Frame n
// looks the same however it is reached. Frames in between are played unseen: advanced without
// drawing where every active effect allows it, drawn where one does not (a texture that feeds
// back into itself), and rendered with the rasteriser off where the GL state they leave
// matters (the last frame of an event, the frame before the target, a checkpoint's frame),
// since effects draw with whatever state earlier frames left.
//
// A jump starts from the latest checkpoint before the target: a copy of everything playing
// changes (the random generator, the sync channels, every effect's state, the GL state),
// packed. One is laid whenever the frames played since the last cost about a tenth of a
// second to play, so a jump never plays much more than that: the stateful scenes get one every
// few frames, stateless stretches rarely. warm() lays them ahead of time, in slices. They are
// held within a memory budget (checkpoint_store.h).
//
// Needs the platform's stepping clock at framesPerSecond ticks per second (the owner selects
// it before loading): frame n is played at tick n, so streams and spectra follow the frames.
// Without checkpoints (a capture, which only goes forwards) a jump backwards starts from the
// presentation as loaded.
#pragma once

#include "base/state_bytes.h"
#include "gfx/gl_state_snapshot.h"
#include "player/checkpoint_store.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Demo {

class Effect;
class ShowPlayer;

class FramePlayback {
public:
    static constexpr int64_t liveFramesPerSecond = 60;
    // Seconds of playing between checkpoints.
    static constexpr double defaultCheckpointCost = 0.1;

    using Deadline = std::chrono::steady_clock::time_point;
    static Deadline noDeadline() { return Deadline::max(); }

    explicit FramePlayback(ShowPlayer& player, int64_t framesPerSecond = liveFramesPerSecond,
                           bool keepCheckpoints = true);
    ~FramePlayback();
    FramePlayback(const FramePlayback&) = delete;
    FramePlayback& operator=(const FramePlayback&) = delete;

    // The presentation was just loaded and nothing has played: what it holds now, and the
    // random generator's present state, are the point every jump backwards can start from.
    void restart();

    // Draws frame n (n >= 0) into the back buffer without presenting it.
    void drawFrame(int64_t n);

    // Plays every frame before n unseen, as drawFrame(n) would before drawing n, and leaves
    // n undrawn: frame() is n - 1 afterwards. Nothing happens when frame() >= n - 1 (and no
    // edit changed the frames played).
    void playUpTo(int64_t n);

    // The same in slices: plays towards frame n until the deadline passes, and is called
    // again to go on. True once frame() is n - 1, so drawFrame(n) draws at once.
    // reachProgress() tells how far it is, from 0 to 1.
    bool playTowards(int64_t n, Deadline deadline);
    double reachProgress() const;

    // Lays a checkpoint at the frame played last, when none stands there, once playTowards(n)
    // has reached it (n - 1, played with its GL state kept): for a frame about to be drawn
    // again and again (an edit of what a paused frame shows), so each redraw starts one frame
    // before it instead of as far back as the last checkpoint. Nothing without checkpoints.
    void checkpointHere();

    // Lays checkpoints ahead: plays on unseen from the furthest checkpoint towards frame
    // `until`, until the deadline passes. True once a checkpoint stands at `until` (or there
    // are none to keep). Leaves the playback anywhere: the next drawFrame jumps as it needs.
    // Stops before a frame that would end past the deadline, going by what the last frame
    // played cost, except the first of a call: each call plays at least one frame.
    bool warm(int64_t until, Deadline deadline);
    // Seconds the last frame played took on the cost clock: what the next one is expected to
    // cost. 0 before the first.
    double lastFrameCost() const { return lastFrameCost_; }

    int64_t framesPerSecond() const { return fps_; }
    // The last frame played; -1 before the first.
    int64_t frame() const { return frame_; }
    // Demo time of frame n, and the frame nearest demo time t (never before frame 0).
    float timeOf(int64_t n) const;
    int64_t frameNearest(float t) const;

    // After the presentation was swapped for an edited one: checkpoints at or after demo time
    // `from` no longer describe it and are dropped; `removed` effects are gone and `added` ones
    // were just initialised (their present state is their state before any frame).
    // originRandomState is the generator's state after loading the edited show from scratch.
    void edited(float from, const std::vector<const Effect*>& removed,
                const std::vector<Effect*>& added, uint32_t originRandomState);

    // Something the frames depend on changed from demo time `from` on (a sync track's keys):
    // checkpoints at or after it are dropped. The frame shown is drawn again by the next
    // drawFrame of it.
    void changedFrom(float from);

    // How the last drawFrame, playUpTo or playTowards reached its frame.
    struct Reach {
        int64_t fromFrame = -1;   // the checkpoint or frame it started after
        int64_t advanced = 0;     // frames played without drawing
        int64_t rendered = 0;     // frames rendered with the rasteriser off
        int64_t drawnUnseen = 0;  // frames drawn and not shown
    };
    const Reach& lastReach() const { return reach_; }

    CheckpointStore& checkpoints() { return checkpoints_; }
    const CheckpointStore& checkpoints() const { return checkpoints_; }
    size_t checkpointCount() const { return checkpoints_.count(); }
    // Seconds of playing between checkpoints, measured on `clock` (seconds; the steady clock
    // unless a test gives its own).
    void setCheckpointCost(double seconds) { checkpointCost_ = seconds; }
    void setCostClock(std::function<double()> clock) { costClock_ = std::move(clock); }

private:
    // The presentation as loaded, unpacked: every jump can start here.
    struct Origin {
        uint32_t randomState = 0;
        std::vector<float> syncChannels;
        GlStateSnapshot gl;
        std::map<const Effect*, std::shared_ptr<const StateBytes>> effects;  // stateful ones
    };

    enum class Pass { Show, Draw, Render, Advance };
    void playFrame(int64_t n, Pass pass);
    void playUnseen(int64_t k, bool leavesState);
    bool checkpointDue() const;
    bool endsAnEvent(int64_t n) const;
    void startReach(int64_t n);  // jumps to the latest checkpoint before n when that is nearer
    void save(int64_t n);
    bool restore(const Checkpoint& checkpoint);
    void restoreLatestBefore(int64_t n);
    void restoreOrigin();
    void setClock(int64_t tick);

    ShowPlayer& player_;
    const int64_t fps_;
    const bool keepCheckpoints_;
    double checkpointCost_ = defaultCheckpointCost;
    std::function<double()> costClock_;
    double costSinceCheckpoint_ = 0.0;
    double lastFrameCost_ = 0.0;
    int64_t frame_ = -1;
    bool stale_ = false;  // an edit changed what the frames played so far should have been
    Origin origin_;
    CheckpointStore checkpoints_;
    Reach reach_;
    int64_t reachTarget_ = -1, reachStart_ = -1;  // the reach playTowards is making
};

}  // namespace Demo
