#include "live/stdin_lines.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace lamina {

LineReader::LineReader(int fd) : fd(fd) {
    if (fd < 0) {
        inputEnded = true;
        return;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) == 0) {
        wakeRead = wake[0];
        wakeWrite = wake[1];
    }
    thread = std::thread([this] { run(); });
}

LineReader::~LineReader() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    room.notify_all();
    if (wakeWrite >= 0) {
        char byte = 1;
        while (::write(wakeWrite, &byte, 1) < 0 && errno == EINTR) {}
    }
    if (thread.joinable()) thread.join();
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
}

bool LineReader::take(std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return false;
        line = std::move(queue.front());
        queue.pop_front();
    }
    room.notify_one();
    return true;
}

size_t LineReader::queued() {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
}

bool LineReader::ended() {
    std::lock_guard<std::mutex> lock(mutex);
    return inputEnded && queue.empty();
}

// Reading thread: waits for room in the queue; a line that finds the reader stopping is
// dropped with everything after it.
void LineReader::finishLine() {
    std::unique_lock<std::mutex> lock(mutex);
    room.wait(lock, [this] { return queue.size() < maxQueuedLines || stopping; });
    if (!stopping) queue.push_back(std::move(partial));
    partial.clear();
}

// Reading thread: waits in poll() on the input and the wake pipe, so it never sits in a
// read() the destructor could not interrupt. Without a wake pipe (no descriptors left) it
// looks at the stop flag ten times a second instead.
void LineReader::run() {
    char buffer[4096];
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const nfds_t count = wakeRead >= 0 ? 2 : 1;
    const int timeoutMs = wakeRead >= 0 ? -1 : 100;
    while (!stopping) {
        int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0 || stopping) continue;
        if (fds[0].revents & POLLNVAL) break;
        if (fds[0].revents == 0) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) break;  // end of input, or an error that will not go away
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                finishLine();
            } else if (partial.size() < maxLineBytes) {
                partial += buffer[i];
            }
        }
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (!partial.empty()) {
        room.wait(lock, [this] { return queue.size() < maxQueuedLines || stopping; });
        if (!stopping) queue.push_back(std::move(partial));
    }
    inputEnded = true;
}

}  // namespace lamina
