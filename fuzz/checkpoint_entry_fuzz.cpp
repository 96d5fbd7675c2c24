// libFuzzer target for the checkpoint cache's entry reader. The input is an entry without its
// trailing hash: the target appends the hash of the input's own bytes, so that the checks
// after the hash's (counts, indices, packings) are reached, and reads it for the key the bytes
// name and a show of eight effects, those at even indices with state, keeping every
// checkpoint or only the latest before a frame the last byte chooses. Any bytes must read
// without a crash, an out-of-bounds access or an unbounded allocation, and what comes back
// must hold only what the reader promises.
#include "cache/checkpoint_entry.h"

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The file each input is written to, removed when the run ends.
struct EntryFile {
    std::string path = "/tmp/lamina-checkpoint-entry-fuzz-" + std::to_string(::getpid());
    ~EntryFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const EntryFile entry;
    const std::string& path = entry.path;
    XXH128_canonical_t hash;
    XXH128_canonicalFromHash(&hash, XXH3_128bits(data, size));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fwrite(hash.digest, 1, sizeof hash.digest, file);
    std::fclose(file);

    lamina::CacheKey key;
    if (size >= 12 + key.bytes.size()) std::memcpy(key.bytes.data(), data + 12, key.bytes.size());
    lamina::EntryShow show;
    for (int i = 0; i < 8; ++i) show.stateful.push_back(i % 2 == 0);
    const int64_t before = size > 0 && data[size - 1] < 128 ? int64_t(data[size - 1]) : -1;

    lamina::EntryRead read;
    std::string why;
    const lamina::EntryReadResult result = lamina::readEntry(path, key, show, before, true, read, why);
    if (result != lamina::EntryReadResult::Read) {
        if (!read.checkpoints.empty() || !read.packings.empty()) std::abort();
        return 0;
    }
    if (before >= 0 && read.checkpoints.size() > 1) std::abort();
    int64_t previous = -1;
    for (const lamina::EntryCheckpoint& c : read.checkpoints) {
        if (c.frame <= previous || (before >= 0 && c.frame >= before)) std::abort();
        previous = c.frame;
        if (c.common >= read.packings.size() || read.packings[c.common].packed.empty()) std::abort();
        for (const auto& effect : c.effects)
            if (effect.first >= show.stateful.size() || !show.stateful[effect.first] ||
                effect.second >= read.packings.size() || read.packings[effect.second].packed.empty())
                std::abort();
    }
    return 0;
}
