#include "base/file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Demo {
namespace {

FileOpenObserver openObserver = nullptr;
void* openObserverUser = nullptr;

}  // namespace

void setFileOpenObserver(FileOpenObserver observer, void* user) {
    openObserver = observer;
    openObserverUser = user;
}

void noteFileOpened(const char* path) {
    if (openObserver && path) openObserver(path, openObserverUser);
}

FileRead readFileBytes(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    noteFileOpened(path);
    return readFileBytesUnobserved(path, bytes, maxBytes);
}

FileRead openFileForReading(const char* path, int& fd) {
    fd = -1;
    if (!path) {
        errno = ENOENT;
        return FileRead::CannotOpen;
    }
    // O_NONBLOCK so that opening a FIFO with no writer returns at once; it changes nothing for
    // the regular files that are all we go on to read. O_NOCTTY: a terminal named by path does
    // not become ours.
    const int opened = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0) return FileRead::CannotOpen;
    struct stat info {};
    if (::fstat(opened, &info) != 0) {
        const int error = errno;
        ::close(opened);
        errno = error;
        return FileRead::CannotOpen;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(opened);
        return FileRead::NotRegularFile;
    }
    fd = opened;
    return FileRead::Ok;
}

FileRead readFileBytesUnobserved(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    int fd = -1;
    const FileRead opened = openFileForReading(path, fd);
    if (opened != FileRead::Ok) return opened;
    // Read in chunks rather than trusting the size fstat gave: the file may grow or shrink
    // while it is read, and files under /proc report none.
    uint8_t chunk[65536];
    FileRead result = FileRead::Ok;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result = FileRead::ReadError;
            break;
        }
        if (got == 0) break;
        if (bytes.size() + size_t(got) > maxBytes) {
            result = FileRead::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (result != FileRead::Ok) bytes = std::vector<uint8_t>();
    return result;
}

FileRead readFileText(const char* path, std::vector<char>& text, size_t maxBytes) {
    std::vector<uint8_t> bytes;
    const FileRead result = readFileBytes(path, bytes, maxBytes);
    text.assign(bytes.begin(), bytes.end());
    if (result == FileRead::Ok) text.push_back('\0');
    return result;
}

}  // namespace Demo
