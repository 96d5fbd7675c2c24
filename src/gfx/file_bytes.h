// Reading a whole file into memory, with an upper bound on its size.
#pragma once

#include <cstddef>
#include <vector>

namespace Demo {

enum class FileRead { Ok, CannotOpen, TooLarge };

// Reads every byte of the file at `path`, refusing files larger than maxBytes.
FileRead readFileBytes(const char* path, std::vector<unsigned char>& bytes, size_t maxBytes);

}  // namespace Demo
