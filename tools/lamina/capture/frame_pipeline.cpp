#include "capture/frame_pipeline.h"

#include "base/background_priority.h"

#include <algorithm>
#include <utility>

namespace lamina {

FramePipeline::FramePipeline(Writer writer, size_t queueDepth)
    : write(std::move(writer)), depth(std::max<size_t>(1, queueDepth)),
      worker([this] { run(); }) {}

FramePipeline::~FramePipeline() { finish(); }

CapturedFrame FramePipeline::recycled() {
    std::lock_guard<std::mutex> lock(mutex);
    if (spare.empty()) return CapturedFrame{};
    CapturedFrame frame = std::move(spare.back());
    spare.pop_back();
    return frame;
}

void FramePipeline::submit(CapturedFrame frame) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return queue.size() < depth || closing; });
    if (closing) return;
    queue.push_back(std::move(frame));
    changed.notify_all();
}

std::string FramePipeline::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        closing = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
    return error();
}

std::string FramePipeline::error() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

void FramePipeline::run() {
    Demo::runThisThreadInBackground();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !queue.empty() || closing; });
        if (queue.empty()) return;  // closing, and everything is written
        CapturedFrame frame = std::move(queue.front());
        queue.pop_front();
        changed.notify_all();  // room for the next submit
        const bool failed = !failure.empty();
        lock.unlock();
        std::string problem = failed ? std::string() : write(frame);
        lock.lock();
        if (!problem.empty() && failure.empty()) failure = std::move(problem);
        spare.push_back(std::move(frame));
    }
}

}  // namespace lamina
