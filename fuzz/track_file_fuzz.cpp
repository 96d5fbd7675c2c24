// Any bytes as a sync track file: either keys that ascend strictly with known interpolations,
// or none; the bytes of what was read are the input, and each key's row reads its value.
#include "tracks/sync_track.h"
#include "tracks/track_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Demo::TrackKey> keys;
    std::string problem;
    const bool ok = Demo::parseTrackBytes(data, size, keys, problem);
    if (!ok && (!keys.empty() || problem.empty())) std::abort();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (static_cast<int>(keys[i].interpolation) >= Demo::keyInterpolationCount) std::abort();
        if (i > 0 && keys[i].row <= keys[i - 1].row) std::abort();
    }
    if (ok && Demo::trackFileBytes(keys) != std::vector<uint8_t>(data, data + size)) std::abort();
    Demo::SyncTrack track;
    track.setKeys(keys);
    for (const Demo::TrackKey& key : keys) {
        const double at = track.valueAt(key.row);
        if (at != key.value) std::abort();
        track.valueAt(key.row + 0.5);
    }
    return 0;
}
