// Hand-keyed curves from a sync tracker: values keyed on rows, and the value between keys by
// each key's interpolation. Rows are the tracker's time unit (a fixed number per beat).
#pragma once

#include <cstdint>
#include <vector>

namespace Demo {

// How a key's value moves to the next key's: held, straight, eased in and out (3t² − 2t³),
// or eased in (t²).
enum class KeyInterpolation : uint8_t { Step = 0, Linear = 1, Smooth = 2, Ramp = 3 };
constexpr int keyInterpolationCount = 4;

struct TrackKey {
    int32_t row = 0;
    float value = 0.0f;
    KeyInterpolation interpolation = KeyInterpolation::Step;

    bool operator==(const TrackKey& o) const {
        return row == o.row && value == o.value && interpolation == o.interpolation;
    }
};

// Keys in ascending row order, at most one per row.
class SyncTrack {
public:
    // Adds the key, or replaces the one on its row.
    void setKey(const TrackKey& key);
    // False when no key is on the row.
    bool deleteKey(int32_t row);
    void clear() { keys_.clear(); }
    // keys must ascend strictly by row.
    void setKeys(std::vector<TrackKey> keys) { keys_ = std::move(keys); }
    const std::vector<TrackKey>& keys() const { return keys_; }

    // The value at a row (fractions allowed): 0 with no keys; the first key's value up to it and
    // the last key's from it on; between two keys, the earlier key's interpolation over the
    // fraction of the way from one to the other.
    double valueAt(double row) const;
    // The row of the last key before `row`, or -1 when none is: setting or deleting the key on
    // `row` changes values from that row on (from the start with -1).
    int32_t keyRowBefore(int32_t row) const;

private:
    std::vector<TrackKey> keys_;
};

}  // namespace Demo
