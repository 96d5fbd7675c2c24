// The checkpoint cache as a session that plays one show uses it (`lamina live`): the show's
// entry loaded when the session starts, and saved again now and then and at the end, for as
// long as the presentation is the script it started with.
//
//   SessionCache cache;                                   // the user's cache folder
//   ... load the show from scratch, playback.restart() ...
//   std::string note = cache.start(script, dataFolder, files, playback, system);  // print when not empty
//   ... play; every few seconds while idle, and at the end:
//   note = cache.save(playback, system);
//   ... the script is edited and swapped in, or an editor drives the sync channels:
//   cache.stopSaving();
//
// Main thread, with the playback's GL context current.
#pragma once

#include "cache/cache_folder.h"
#include "cache/checkpoint_cache.h"

#include <optional>
#include <set>
#include <string>

namespace lamina {

class SessionCache {
public:
    explicit SessionCache(std::string folder = userCacheFolder());

    // Works out the show's key for the live grid (60 fps, 800 x 600) on the current GL context
    // and adds its entry's checkpoints to the playback's store. Call it right after the
    // playback's restart() on a presentation loaded from scratch from `script`, with the
    // folder that holds the show's data/ and the absolute paths of every file the load
    // opened (Demo::ScriptSwapper::installedFiles). Returns one line to print when an entry
    // was ignored or no key could be worked out (the cache is then off), else "".
    std::string start(const Demo::DemoScript& script, const std::string& dataFolder,
                      const std::set<std::string>& openedFiles, Demo::FramePlayback& playback,
                      const Demo::System& system);

    // Writes the store's checkpoints when it holds any the entry lacks (a few hundred
    // milliseconds for a whole show's; nothing when none are new). Returns one line to print
    // when the write failed, else "". Does nothing after stopSaving() or a failed start().
    std::string save(const Demo::FramePlayback& playback, const Demo::System& system);

    // The presentation is no longer what a fresh load of the script gives: an edit swapped
    // effects in (their GL names and states differ from a fresh load's) or something other
    // than the script and its files drives the frames. Nothing more is saved.
    void stopSaving() { key_.reset(); }

    bool saving() const { return key_.has_value(); }
    size_t loadedCheckpoints() const { return loaded_; }
    CheckpointCache& cache() { return cache_; }

private:
    CheckpointCache cache_;
    std::optional<CacheKey> key_;
    size_t loaded_ = 0;
};

}  // namespace lamina
