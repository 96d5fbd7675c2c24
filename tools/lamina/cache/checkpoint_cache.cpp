#include "cache/checkpoint_cache.h"

#include "cache/cache_folder.h"
#include "cache/checkpoint_entry.h"
#include "player/frame_playback.h"
#include "script/system.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace lamina {
namespace {

// Every packing read back is unpacked once before it is trusted. The file's hash already
// catches damage on the disk; this catches a packing that was damaged before it was written.
constexpr bool verifyPackingsOnLoad = true;

std::string mebibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1 << 20));
    return text;
}

// A checkpoint's packings in the order Known keeps them: the common state, then the effects'
// by index.
using Packings = std::vector<Demo::PackedStatePtr>;

bool samePackings(const std::vector<std::weak_ptr<const Demo::PackedState>>& known, const Packings& now) {
    if (known.size() != now.size()) return false;
    for (size_t i = 0; i < now.size(); ++i)
        if (known[i].lock() != now[i]) return false;
    return true;
}

}  // namespace

CheckpointCache::CheckpointCache(std::string folder) : folder_(std::move(folder)) {}

CheckpointCache::LoadResult CheckpointCache::load(const CacheKey& key, Demo::FramePlayback& playback,
                                                  const Demo::System& system, int64_t before) {
    LoadResult result;
    if (folder_.empty()) return result;
    const std::string path = entryPath(folder_, key);
    std::error_code ec;
    if (!fs::exists(path, ec)) return result;
    // Every byte is read to check the file's hash: none larger than the cache may hold.
    const uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > limit_) {
        result.outcome = Load::Ignored;
        result.message = "ignored the checkpoint cache entry " + path + ": larger than the cache's limit (" +
                         mebibytes(limit_) + ")";
        return result;
    }
    EntryShow show;
    for (int32_t i = 0; i < system.effectCount; ++i) {
        Demo::StateBytes state;
        if (system.effects[i]) system.effects[i]->saveState(state);
        show.stateful.push_back(!state.empty());
    }
    EntryRead read;
    std::string why;
    switch (readEntry(path, key, show, before, verifyPackingsOnLoad, read, why)) {
    case EntryReadResult::Missing:
        return result;
    case EntryReadResult::Damaged:
        result.outcome = Load::Ignored;
        result.message = "ignored the checkpoint cache entry " + path + ": " + why;
        return result;
    case EntryReadResult::Read:
        break;
    }

    Demo::CheckpointStore& store = playback.checkpoints();
    std::vector<Demo::PackedStatePtr> adopted(read.packings.size());
    auto packing = [&](uint64_t index) {
        if (!adopted[index]) adopted[index] = store.adopt(std::move(read.packings[index]));
        return adopted[index];
    };
    auto known = std::make_unique<Known>();
    known->key = key;
    for (const EntryCheckpoint& c : read.checkpoints) {
        Demo::Checkpoint checkpoint;
        checkpoint.frame = c.frame;
        checkpoint.common = packing(c.common);
        auto& remembered = known->checkpoints[c.frame];
        remembered.push_back(checkpoint.common);
        for (const auto& effect : c.effects) {
            Demo::PackedStatePtr state = packing(effect.second);
            checkpoint.effects[system.effects[effect.first]] = state;
            remembered.push_back(state);
        }
        store.add(std::move(checkpoint));
    }
    touchEntry(path);
    known_ = std::move(known);
    result.outcome = Load::Loaded;
    result.checkpoints = read.checkpoints.size();
    return result;
}

CheckpointCache::SaveResult CheckpointCache::save(const CacheKey& key, const Demo::FramePlayback& playback,
                                                  const Demo::System& system) {
    SaveResult result;
    if (folder_.empty()) {
        result.outcome = Save::Failed;
        result.message = "no cache folder (neither XDG_CACHE_HOME nor HOME is set)";
        return result;
    }
    std::map<const Demo::Effect*, uint32_t> indexOf;
    for (int32_t i = 0; i < system.effectCount; ++i)
        if (system.effects[i]) indexOf[system.effects[i]] = uint32_t(i);

    EntryToWrite entry;
    std::map<const Demo::PackedState*, uint64_t> packingIndex;
    auto indexPacking = [&](const Demo::PackedStatePtr& p) {
        auto found = packingIndex.emplace(p.get(), entry.packings.size());
        if (found.second) entry.packings.push_back(p.get());
        return found.first->second;
    };
    bool allKnown = known_ && known_->key == key;
    bool foreignEffect = false;
    std::map<int64_t, Packings> written;
    playback.checkpoints().forEach([&](const Demo::Checkpoint& c) {
        if (!c.common) return;
        std::vector<std::pair<uint32_t, Demo::PackedStatePtr>> effects;
        for (const auto& saved : c.effects) {
            auto index = indexOf.find(saved.first);
            if (index == indexOf.end()) {
                foreignEffect = true;
                return;
            }
            effects.emplace_back(index->second, saved.second);
        }
        std::sort(effects.begin(), effects.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        EntryCheckpoint e;
        e.frame = c.frame;
        e.common = indexPacking(c.common);
        Packings& packings = written[c.frame];
        packings.push_back(c.common);
        for (const auto& effect : effects) {
            e.effects.emplace_back(effect.first, indexPacking(effect.second));
            packings.push_back(effect.second);
        }
        entry.checkpoints.push_back(std::move(e));
        if (allKnown) {
            auto was = known_->checkpoints.find(c.frame);
            allKnown = was != known_->checkpoints.end() && samePackings(was->second, packings);
        }
    });
    if (foreignEffect) {
        result.outcome = Save::Failed;
        result.message = "a checkpoint holds an effect the show no longer has; not saved";
        return result;
    }
    if (entry.checkpoints.empty() || allKnown) return result;

    result.bytes = entryFileSize(entry);
    result.checkpoints = entry.checkpoints.size();
    if (result.bytes > limit_) {
        result.outcome = Save::Failed;
        result.message = "the checkpoints (" + mebibytes(result.bytes) + ") exceed the cache's limit (" +
                         mebibytes(limit_) + "); not saved";
        return result;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const std::string path = entryPath(folder_, key);
    std::string error;
    if (ec || !writeEntry(path, key, entry, error)) {
        result.outcome = Save::Failed;
        result.message = ec ? folder_ + ": cannot create (" + ec.message() + ")" : error;
        return result;
    }
    trimEntries(folder_, limit_, path);

    auto known = std::make_unique<Known>();
    known->key = key;
    for (auto& checkpoint : written)
        known->checkpoints[checkpoint.first].assign(checkpoint.second.begin(), checkpoint.second.end());
    known_ = std::move(known);
    result.outcome = Save::Written;
    return result;
}

CheckpointCache::Info CheckpointCache::info() const {
    Info info;
    for (const EntryFile& e : listEntries(folder_)) {
        ++info.entries;
        info.bytes += e.bytes;
    }
    return info;
}

}  // namespace lamina
