// Checkpoints kept between sessions: a playback's checkpoints written to the cache folder
// under the show's key (cache_key.h), and read back into a later playback of the same show so
// it starts warm. Within a bound on the folder (2 GiB unless set), entries used longest ago
// go first.
//
// What is saved must be what a fresh load of the keyed script would lay: effects are written
// by their index in System::effects, and a checkpoint's GL state names textures and programs
// by the numbers GL gave out while loading. A presentation changed since it was loaded (an
// edited script swapped in, sync channels driven from an editor) has checkpoints no fresh load
// would lay, and must not be saved under the script's key.
//
// An entry read back is untrusted: a damaged or foreign one (its key, format version, sizes,
// indices against the show, its hash, a packing's checksum) is ignored whole, with one line
// for the caller to print, and nothing of it reaches the store.
//
// Main thread, with the playback's GL context current.
#pragma once

#include "cache/cache_key.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Demo {
class FramePlayback;
struct PackedState;
class System;
}  // namespace Demo

namespace lamina {

class CheckpointCache {
public:
    static constexpr uint64_t defaultLimitBytes = uint64_t(2) << 30;

    // The folder is made on the first save. userCacheFolder() is the user's.
    explicit CheckpointCache(std::string folder);

    const std::string& folder() const { return folder_; }
    void setLimit(uint64_t bytes) { limit_ = bytes; }
    uint64_t limit() const { return limit_; }

    enum class Load { Loaded, Missing, Ignored };
    struct LoadResult {
        Load outcome = Load::Missing;
        size_t checkpoints = 0;  // added to the store
        std::string message;     // Ignored: one line saying which entry and why
    };
    // Adds the checkpoints of key's entry to the playback's store (after its restart(), which
    // empties it), and marks the entry used. With before >= 0 only the latest checkpoint
    // before that frame is added: all a forward-only playback starting there needs.
    LoadResult load(const CacheKey& key, Demo::FramePlayback& playback, const Demo::System& system,
                    int64_t before = -1);

    enum class Save { Written, Unchanged, Failed };
    struct SaveResult {
        Save outcome = Save::Unchanged;
        size_t checkpoints = 0;  // in the entry written
        uint64_t bytes = 0;      // its size
        std::string message;     // Failed: one line
    };
    // Writes every checkpoint of the playback's store as key's entry, then trims the folder
    // to the limit. Unchanged, writing nothing, when the store holds no checkpoint that the
    // entry did not already hold as this object last loaded or saved it.
    SaveResult save(const CacheKey& key, const Demo::FramePlayback& playback,
                    const Demo::System& system);

    struct Info {
        size_t entries = 0;
        uint64_t bytes = 0;
    };
    Info info() const;

private:
    // What the entry of `key` holds, as this object last read or wrote it: the packings of
    // each checkpoint by frame, common state first. Weak: the store may drop them.
    struct Known {
        CacheKey key;
        std::map<int64_t, std::vector<std::weak_ptr<const Demo::PackedState>>> checkpoints;
    };

    std::string folder_;
    uint64_t limit_ = defaultLimitBytes;
    std::unique_ptr<Known> known_;
};

}  // namespace lamina
