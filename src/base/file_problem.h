// The one line a loader writes when a file it was given cannot be used or is damaged:
// "path: what" on stderr, the path exactly as the loader was given it (for a show, relative
// to the show's folder), what in plain words ("cannot open (No such file or directory)",
// "empty", "truncated (212 of 512 rows decoded)", "not a PNG file", "corrupt (...)").
// Once per file per load. Main thread only.
#pragma once

#include "base/file_reader.h"

#include <cstddef>
#include <string>

namespace Demo {

// Writes "path: what\n" to stderr in one write, then tells the observer, if any.
void reportFileProblem(const std::string& path, const std::string& what);

// A tool that shows these lines elsewhere as well (a banner) learns of each one here. One
// observer at a time; null removes it.
using FileProblemObserver = void (*)(const std::string& path, const std::string& what, void* user);
void setFileProblemObserver(FileProblemObserver observer, void* user);

// The words for a whole-file read that left nothing to parse, or "" when there are bytes:
// "cannot open (reason)" with errno as readFileBytes left it on CannotOpen, "larger than N
// MiB" for TooLarge with maxBytes,
// "not a regular file" for NotRegularFile, "read error" and, for an Ok read of no bytes, "empty".
// Call it straight after the read, before anything else can change errno.
std::string fileReadProblem(FileRead result, size_t size, size_t maxBytes);

}  // namespace Demo
