/*
 * Scans a status file line by line for VmRSS and returns its number, with 0 standing for an
 * unreadable file, a missing line or a malformed or negative value.
 */
#include "live/resident_memory.h"

#include <cstdio>
#include <cstring>

namespace lamina {

long residentKb(const std::string& statusPath) {
    FILE* file = std::fopen(statusPath.c_str(), "r");
    if (!file) return 0;
    long kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "VmRSS:", 6) != 0) continue;
        if (std::sscanf(line + 6, "%ld", &kb) != 1 || kb < 0) kb = 0;
        break;
    }
    std::fclose(file);
    return kb;
}

long residentKb() { return residentKb("/proc/self/status"); }

}  // namespace lamina
