// The folder of the checkpoint cache and the entries in it. An entry is a file named
// "<32 hex digits of its key>.lamina-checkpoints"; only such files (and the temporary files
// their writes leave behind when a process is killed) are the cache's: anything else in the
// folder is never counted, trimmed or removed. An entry's modification time is the last time
// it was written or loaded, so trimming drops the ones used longest ago.
#pragma once

#include "cache/cache_key.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lamina {

// $XDG_CACHE_HOME/lamina when XDG_CACHE_HOME is set and absolute, else $HOME/.cache/lamina;
// empty when neither is set (a process without a home has no cache).
std::string userCacheFolder();

std::string entryPath(const std::string& folder, const CacheKey& key);

struct EntryFile {
    std::filesystem::path path;
    uint64_t bytes = 0;
    std::filesystem::file_time_type lastUsed;
};

// The entries in the folder; none when it does not exist.
std::vector<EntryFile> listEntries(const std::string& folder);

// Marks an entry as used now.
void touchEntry(const std::string& path);

// Removes the entries used longest ago, never `keep`, until the entries' bytes are at most
// limitBytes. Returns how many it removed.
size_t trimEntries(const std::string& folder, uint64_t limitBytes, const std::string& keep);

struct Removed {
    size_t entries = 0;
    uint64_t bytes = 0;
    std::vector<std::string> failures;  // one line each: the entries that could not be removed
};
// Removes every entry, and the temporary files of writes that never finished.
Removed removeAllEntries(const std::string& folder);

}  // namespace lamina
