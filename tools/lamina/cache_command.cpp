// `lamina cache info` and `lamina cache clear`: the checkpoints `lamina live` keeps between
// sessions and `lamina capture` starts from (cache/checkpoint_cache.h).
#include "commands.h"

#include "cache/cache_folder.h"
#include "cache/checkpoint_cache.h"

#include <cstdio>
#include <string>

namespace lamina {
namespace {

std::string mebibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1 << 20));
    return text;
}

std::string cacheFolder(const char* verb) {
    const std::string folder = userCacheFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "lamina cache %s: no cache folder: neither XDG_CACHE_HOME nor HOME is set\n", verb);
        throw CLI::RuntimeError(1);
    }
    return folder;
}

void runInfo() {
    CheckpointCache cache(cacheFolder("info"));
    const CheckpointCache::Info info = cache.info();
    std::printf("folder: %s\n", cache.folder().c_str());
    std::printf("entries: %zu\n", info.entries);
    std::printf("size: %llu bytes (%s)\n", static_cast<unsigned long long>(info.bytes),
                mebibytes(info.bytes).c_str());
    std::printf("limit: %llu bytes (%s)\n", static_cast<unsigned long long>(cache.limit()),
                mebibytes(cache.limit()).c_str());
}

void runClear() {
    const std::string folder = cacheFolder("clear");
    const Removed removed = removeAllEntries(folder);
    for (const std::string& failure : removed.failures)
        std::fprintf(stderr, "lamina cache clear: %s\n", failure.c_str());
    std::printf("removed %zu %s (%s) from %s\n", removed.entries,
                removed.entries == 1 ? "entry" : "entries", mebibytes(removed.bytes).c_str(),
                folder.c_str());
    if (!removed.failures.empty()) throw CLI::RuntimeError(1);
}

}  // namespace

void addCacheCommand(CLI::App& lamina) {
    CLI::App* cache = lamina.add_subcommand(
        "cache", "The checkpoints kept between sessions: $XDG_CACHE_HOME/lamina, or "
                 "~/.cache/lamina, one entry per show");
    cache->require_subcommand(1);
    CLI::App* info = cache->add_subcommand("info", "Print the cache folder, its entries and their total size");
    info->callback(runInfo);
    CLI::App* clear = cache->add_subcommand(
        "clear", "Remove every entry (only the cache's own files) and say how many");
    clear->callback(runClear);
}

}  // namespace lamina
