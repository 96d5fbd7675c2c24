// Lines of a file descriptor (standard input, say) read on a thread of their own, so that a
// frame loop can take whole lines without ever waiting for input.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace lamina {

class LineReader {
public:
    // Starts reading `fd` at once. The reader does not close `fd`; it must stay open until
    // the reader is destroyed. A negative fd is an input that has already ended.
    explicit LineReader(int fd);
    // Returns promptly even when the input never ends (a terminal nobody types into).
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Moves the oldest complete line, without its '\n', into `line`; false when none is
    // queued. Never waits. A last line without '\n' is delivered when the input ends. Lines
    // longer than maxLineBytes are cut to that length. At most maxQueuedLines wait to be
    // taken: the reader stops reading until one is, so a writer faster than the taker is held
    // back by the pipe rather than queued without end, and no line is lost.
    bool take(std::string& line);
    // Lines waiting to be taken.
    size_t queued();
    // True once the input has ended (or failed) and every line has been taken.
    bool ended();

    static constexpr size_t maxLineBytes = 64 * 1024;
    static constexpr size_t maxQueuedLines = 256;

private:
    void run();
    void finishLine();

    int fd;
    int wakeRead = -1, wakeWrite = -1;  // the destructor writes a byte to stop the thread's poll
    std::atomic<bool> stopping{false};
    std::mutex mutex;                   // guards queue and inputEnded
    std::condition_variable room;       // the queue has room again, or the reader stops
    std::deque<std::string> queue;
    bool inputEnded = false;
    std::string partial;                // the reading thread's line so far
    std::thread thread;
};

}  // namespace lamina
