// The resident memory of this process, for the live status line.
#pragma once

#include <string>

namespace lamina {

// VmRSS of this process in KiB, from /proc/self/status; 0 when that cannot be read.
long residentKb();

// The VmRSS line of a file laid out like /proc/<pid>/status; 0 when the file cannot be read
// or has no such line.
long residentKb(const std::string& statusPath);

}  // namespace lamina
