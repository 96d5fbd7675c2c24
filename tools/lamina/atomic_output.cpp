#include "atomic_output.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pthread.h>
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

std::atomic<const char*> interruptNote{nullptr};
std::atomic<bool> openLine{false};
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the note");

void removePendingAndDie(int signal) {
    // Written before creating is read, as the creator writes creating before it reads this:
    // one side always sees the other, so the signal is raised again or handled here.
    deferredSignal.store(signal);
    ending.store(true);
    if (creating.load() > 0) return;
    for (int i = 0; i < slotCount; ++i)
        if (slotStates[i].load() == slotUsed) ::unlink(pendingPaths[i]);
    if (const char* note = interruptNote.load()) {
        if (openLine.load()) (void)!::write(STDERR_FILENO, "\n", 1);
        (void)!::write(STDERR_FILENO, note, std::strlen(note));
    }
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

// What is at an output's path, and so how it is written.
struct Target {
    bool stream = false;  // a FIFO or character device, written straight into
    std::string path;     // the file renamed over (links resolved), or the stream opened
    std::string error;    // set when the path is refused
};

// Names what a path holds, for the messages.
const char* kindName(mode_t mode) {
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISCHR(mode)) return "character device";
    if (S_ISBLK(mode)) return "block device";
    if (S_ISSOCK(mode)) return "socket";
    return "special file";
}

// Follows a chain of symbolic links that ends at nothing (a dangling link) to the name the
// file will take. Empty with `error` set when the chain is too long or cannot be read.
std::string danglingLinkEnd(const std::string& path, std::string& error) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
        char to[PATH_MAX];
        const ssize_t length = hops < 40 ? ::readlink(current.c_str(), to, sizeof to - 1) : -1;
        if (length < 0) {
            error = path + ": cannot follow the symbolic link (" + std::strerror(hops < 40 ? errno : ELOOP) + ")";
            return "";
        }
        const fs::path next(std::string(to, static_cast<size_t>(length)));
        current = next.is_absolute() ? next.string() : (fs::path(current).parent_path() / next).string();
    }
}

Target resolveTarget(const std::string& path, const char* streamRefusal) {
    Target target;
    if (path.empty()) {
        target.error = "no output file named";
        return target;
    }
    struct stat found {};
    if (::stat(path.c_str(), &found) == 0) {
        if (S_ISDIR(found.st_mode)) {
            target.error = path + ": is a folder; name a file";
        } else if (S_ISFIFO(found.st_mode) || S_ISCHR(found.st_mode)) {
            if (streamRefusal) target.error = path + ": is a " + kindName(found.st_mode) + "; " + streamRefusal;
            target.stream = true;
            target.path = path;
            return target;
        } else if (!S_ISREG(found.st_mode)) {
            target.error = path + ": is a " + kindName(found.st_mode) +
                           "; name a file, a FIFO or a character device";
        } else {
            target.path = path;
            struct stat link {};
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                // The link stays; the file it points to is the one replaced.
                char* real = ::realpath(path.c_str(), nullptr);
                if (!real) {
                    target.error = path + ": cannot follow the symbolic link (" + std::strerror(errno) + ")";
                    return target;
                }
                target.path = real;
                std::free(real);
            }
        }
        if (!target.error.empty()) return target;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        // Nothing there, or a link to nothing: the file is made where the link points.
        target.path = danglingLinkEnd(path, target.error);
        if (!target.error.empty()) return target;
    } else {
        target.error = path + ": cannot write (" + std::strerror(errno) + ")";
        return target;
    }
    std::error_code ec;
    const fs::path file(target.path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) target.error = path + ": no folder " + folder.string();
    return target;
}

// write() into a FIFO whose reader has gone raises SIGPIPE, which would end the process (a
// live session among them) rather than fail the write: it is held back while the bytes are
// written, and one that the writing raised is taken off the pending set.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        if (!sigismember(&before_, SIGPIPE) && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_;
    sigset_t before_;
};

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

void setInterruptNote(const char* line) { interruptNote.store(line); }
void setOpenLine(bool open) { openLine.store(open); }

std::string outputRefusal(const std::string& path, const char* streamRefusal) {
    return resolveTarget(path, streamRefusal).error;
}

AtomicOutput::AtomicOutput(std::string path, const char* streamRefusal) : path_(std::move(path)) {
    Target target = resolveTarget(path_, streamRefusal);
    if (!target.error.empty()) {
        error_ = target.error;
        return;
    }
    if (target.stream) {
        streaming_ = true;
        do fd_ = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR);
        struct stat opened {};
        if (fd_ < 0) {
            error_ = path_ + ": cannot write (" + std::strerror(errno) + ")";
        } else if (::fstat(fd_, &opened) != 0 || !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode))) {
            // Replaced between the look and the open: never write into a file in place.
            ::close(fd_);
            fd_ = -1;
            error_ = path_ + ": changed while it was opened";
        }
        return;
    }
    target_ = target.path;
    const fs::path file(target_);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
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

// Also cleans up after a failed commit(), which has closed the descriptor but left the temporary
// file.
AtomicOutput::~AtomicOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forget(temporary_);
    }
}

bool AtomicOutput::write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    std::optional<PipeSignalHeld> held;
    if (streaming_) held.emplace();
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
    if (streaming_) return true;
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
    if (streaming_) {
        committed_ = true;
        return true;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = path_ + ": cannot replace (" + std::strerror(errno) + ")";
        return false;
    }
    forget(temporary_);
    committed_ = true;
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error) {
    AtomicOutput out(path);
    // Stops at the first failure, which matters because commit() does not look at earlier write
    // errors.
    if (out.ok() && out.write(data, size) && out.commit()) return true;
    error = out.error();
    return false;
}

}  // namespace lamina
