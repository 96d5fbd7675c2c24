#include "base/file_reader.h"

#include <cstdio>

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

FileRead readFileBytesUnobserved(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return FileRead::CannotOpen;
    // Read in chunks rather than trusting a size query: pipes and special files have none.
    uint8_t chunk[65536];
    FileRead result = FileRead::Ok;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) break;
        if (bytes.size() + got > maxBytes) {
            result = FileRead::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (result == FileRead::Ok && std::ferror(file)) result = FileRead::ReadError;
    std::fclose(file);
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
