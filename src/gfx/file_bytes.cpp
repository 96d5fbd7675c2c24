#include "gfx/file_bytes.h"

#include <cstdio>

namespace Demo {

FileRead readFileBytes(const char* path, std::vector<unsigned char>& bytes, size_t maxBytes) {
    bytes.clear();
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return FileRead::CannotOpen;
    // Read in chunks rather than trusting a size query: pipes and special files have none.
    unsigned char chunk[65536];
    FileRead result = FileRead::Ok;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) break;
        if (bytes.size() + got > maxBytes) {
            result = FileRead::TooLarge;
            bytes.clear();
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return result;
}

}  // namespace Demo
