#include "atomic_output.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lamina {
namespace {

// The temporary files open now, for the signal handler: fixed slots of plain characters, since
// a handler may only call async-signal-safe functions such as unlink, and lock-free atomics,
// since outputs are made on more than one thread (capture writes its frames on a worker) and
// the signal may arrive on any of them.
constexpr int slotCount = 16;
constexpr size_t slotSize = 4096;
enum SlotState : int { slotFree, slotClaimed, slotUsed };
char pendingPaths[slotCount][slotSize];
std::atomic<int> slotStates[slotCount];

// A file made by mkstemp is in no slot until remember() has run; a signal that arrives while
// some thread is between the two is left for that thread to raise again once its file is in a
// slot, so that the handler never misses a file. Once a signal has come, no thread starts
// another file.
std::atomic<int> creating{0};
std::atomic<int> deferredSignal{0};
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void removePendingAndDie(int signal) {
    // Written before creating is read, as the creator writes creating before it reads this:
    // one side always sees the other, so the signal is raised again or handled here.
    deferredSignal.store(signal);
    ending.store(true);
    if (creating.load() > 0) return;
    for (int i = 0; i < slotCount; ++i)
        if (slotStates[i].load() == slotUsed) ::unlink(pendingPaths[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void remember(const std::string& path) {
    if (path.size() >= slotSize) return;
    for (int i = 0; i < slotCount; ++i) {
        int expected = slotFree;
        if (!slotStates[i].compare_exchange_strong(expected, slotClaimed)) continue;
        std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
        slotStates[i].store(slotUsed);
        return;
    }
}

void forget(const std::string& path) {
    for (int i = 0; i < slotCount; ++i)
        if (slotStates[i].load() == slotUsed && path == pendingPaths[i]) slotStates[i].store(slotFree);
}

// mkstemp on the pattern, the file remembered before any signal is handled. -1 with errno set,
// EINTR once a signal has come.
int createRemembered(std::string& pattern) {
    creating.fetch_add(1);
    if (ending.load()) {
        creating.fetch_sub(1);
        errno = EINTR;
        return -1;
    }
    const int fd = ::mkstemp(pattern.data());
    const int saved = errno;
    if (fd >= 0) remember(pattern);
    if (creating.fetch_sub(1) == 1 && deferredSignal.load() != 0) std::raise(deferredSignal.load());
    errno = saved;
    return fd;
}

}  // namespace

void removeTemporariesOnSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    if (path_.empty()) {
        error_ = "no output file named";
        return;
    }
    if (fs::is_directory(path_, ec)) {
        error_ = path_ + ": is a folder; name a file";
        return;
    }
    const fs::path target(path_);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        error_ = path_ + ": no folder " + folder.string();
        return;
    }
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    removeTemporariesOnSignals();
    fd_ = createRemembered(pattern);
    if (fd_ < 0) {
        error_ = path_ + ": cannot write (" + std::strerror(errno) + ")";
        return;
    }
    temporary_ = pattern;
    // mkstemp makes the file readable by its owner only; outputs get the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

AtomicOutput::~AtomicOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forget(temporary_);
    }
}

bool AtomicOutput::write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = path_ + ": cannot write (" + std::strerror(errno) + ")";
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicOutput::sync() {
    if (fd_ < 0) return false;
    if (::fsync(fd_) == 0) return true;
    error_ = path_ + ": cannot write (" + std::strerror(errno) + ")";
    return false;
}

bool AtomicOutput::commit() {
    if (committed_) return true;
    if (fd_ < 0) {
        if (error_.empty()) error_ = path_ + ": nothing was written";
        return false;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) {
        error_ = path_ + ": cannot write (" + std::strerror(errno) + ")";
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error_ = path_ + ": cannot replace (" + std::strerror(errno) + ")";
        return false;
    }
    forget(temporary_);
    committed_ = true;
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
    AtomicOutput out(path);
    if (out.ok() && out.write(data, size) && out.commit()) return true;
    error = out.error();
    return false;
}

}  // namespace lamina
