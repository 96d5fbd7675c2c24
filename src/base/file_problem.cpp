#include "base/file_problem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Demo {
namespace {

FileProblemObserver problemObserver = nullptr;
void* problemObserverUser = nullptr;

}  // namespace

void reportFileProblem(const std::string& path, const std::string& what) {
    // One fwrite of the whole line, so it is not split by other output to stderr.
    const std::string line = path + ": " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    if (problemObserver) problemObserver(path, what, problemObserverUser);
}

void setFileProblemObserver(FileProblemObserver observer, void* user) {
    problemObserver = observer;
    problemObserverUser = user;
}

std::string fileReadProblem(FileRead result, size_t size, size_t maxBytes) {
    switch (result) {
    case FileRead::Ok:
        return size == 0 ? "empty" : "";
    case FileRead::CannotOpen: {
        const int error = errno;
        return std::string("cannot open (") + (error ? std::strerror(error) : "unknown reason") + ")";
    }
    case FileRead::NotRegularFile:
        return "not a regular file";
    case FileRead::TooLarge: {
        const size_t mebibytes = maxBytes >> 20;
        return mebibytes > 0 ? "larger than " + std::to_string(mebibytes) + " MiB"
                             : "larger than " + std::to_string(maxBytes) + " bytes";
    }
    case FileRead::ReadError:
        return "read error";
    }
    return "read error";
}

}  // namespace Demo
