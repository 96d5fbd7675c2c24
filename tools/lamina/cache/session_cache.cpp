#include "cache/session_cache.h"

namespace lamina {

SessionCache::SessionCache(std::string folder) : cache_(std::move(folder)) {}

std::string SessionCache::start(const Demo::DemoScript& script, const std::string& dataFolder,
                                const std::set<std::string>& openedFiles,
                                Demo::FramePlayback& playback, const Demo::System& system) {
    key_.reset();
    loaded_ = 0;
    if (cache_.folder().empty()) return "no checkpoint cache: neither XDG_CACHE_HOME nor HOME is set";
    RenderSetup setup;
    CacheKey key;
    std::string error;
    if (!liveRenderSetup(setup, error) || !showCacheKey(script, dataFolder, openedFiles, setup, key, error))
        return "no checkpoint cache: " + error;
    key_ = key;
    const CheckpointCache::LoadResult loaded = cache_.load(key, playback, system);
    loaded_ = loaded.checkpoints;
    return loaded.message;
}

std::string SessionCache::save(const Demo::FramePlayback& playback, const Demo::System& system) {
    if (!key_) return "";
    const CheckpointCache::SaveResult saved = cache_.save(*key_, playback, system);
    return saved.outcome == CheckpointCache::Save::Failed ? "checkpoint cache: " + saved.message : "";
}

}  // namespace lamina
