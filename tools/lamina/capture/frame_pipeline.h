// Captured frames travel from the GL thread to one worker thread that writes them (PNG files,
// video, contact sheet) in the order they were drawn, while the next frames draw.
//
// The worker runs at the lowest scheduling priority: drawing (the GL thread and the
// rasteriser's threads) always goes first, and writing fills the time drawing leaves idle,
// such as the GL thread's vertex work while the rasteriser waits. The queue holds enough
// frames to ride out stretches where drawing keeps every core busy.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lamina {

struct CapturedFrame {
    long index = 0;               // number in the whole capture, from 0
    float time = 0.0f;            // demo time it was drawn at
    std::vector<uint8_t> pixels;  // RGB rows, bottom row first, as drawn
    std::vector<float> samples;   // the frame's share of the soundtrack, interleaved stereo
};

class FramePipeline {
public:
    // write runs on the worker for every frame, in order, and returns why it failed (empty
    // when it did not). After a failure later frames are dropped. At most depth frames wait.
    using Writer = std::function<std::string(const CapturedFrame&)>;
    FramePipeline(Writer write, size_t depth);
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A frame to fill: one the worker has finished with when there is one, else a new one.
    CapturedFrame recycled();
    // Queues a frame; waits while depth frames are queued already.
    void submit(CapturedFrame frame);
    // Waits until every queued frame is written and stops the worker. Returns the first
    // failure, or empty.
    std::string finish();
    // The first failure so far, or empty.
    std::string error() const;

private:
    void run();

    Writer write;
    size_t depth;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<CapturedFrame> queue;
    std::vector<CapturedFrame> spare;
    std::string failure;
    bool closing = false;
    std::thread worker;
};

}  // namespace lamina
