// Reading a whole file into memory, with an upper bound on its size. Every loader reads its
// file through here, so no file can make the program allocate without a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Demo {

// NotRegularFile: the path names a FIFO, a device, a socket or a folder. Such a file can make
// an open or a read wait for ever (a FIFO no one writes, a terminal, /dev/stdin holding the
// command stream) or never end (/dev/zero), so no loader reads one.
enum class FileRead { Ok, CannotOpen, NotRegularFile, TooLarge, ReadError };

// Opens the file at `path` for reading without ever waiting: non-blocking, then checked to be a
// regular file. On Ok, fd is an open descriptor (close-on-exec) the caller closes; otherwise
// fd is -1, and on CannotOpen errno says why. Tells no observer. Any thread.
FileRead openFileForReading(const char* path, int& fd);

// Reads every byte of the regular file at `path`, refusing files larger than maxBytes. On
// anything but Ok, bytes is left empty.
FileRead readFileBytes(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes);

// The same without telling the observer below: for another thread than the main one, reading
// a file no effect depends on.
FileRead readFileBytesUnobserved(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes);

// The same as readFileBytes, followed by a NUL byte that is not counted in the limit: text for
// parsers that stop at the first NUL.
FileRead readFileText(const char* path, std::vector<char>& text, size_t maxBytes);

// Every path a loader asks for (found or not) is told to the observer, so a tool can learn
// which files an effect depends on while it initialises. One observer at a time; null removes
// it. Main thread only.
using FileOpenObserver = void (*)(const char* path, void* user);
void setFileOpenObserver(FileOpenObserver observer, void* user);
// For loaders that open their file through a library instead of the readers above.
void noteFileOpened(const char* path);

}  // namespace Demo
