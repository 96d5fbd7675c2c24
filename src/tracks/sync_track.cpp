#include "tracks/sync_track.h"

#include <algorithm>
#include <cmath>

namespace Demo {
namespace {

bool rowBefore(const TrackKey& key, int32_t row) { return key.row < row; }

}  // namespace

void SyncTrack::setKey(const TrackKey& key) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.row, rowBefore);
    if (at != keys_.end() && at->row == key.row) *at = key;
    else keys_.insert(at, key);
}

bool SyncTrack::deleteKey(int32_t row) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), row, rowBefore);
    if (at == keys_.end() || at->row != row) return false;
    keys_.erase(at);
    return true;
}

double SyncTrack::valueAt(double row) const {
    if (keys_.empty()) return 0.0;
    if (!(row >= keys_.front().row)) return keys_.front().value;  // NaN rows too
    if (row >= keys_.back().row) return keys_.back().value;
    // The last key at or before the row's whole part; the next key lies after the row.
    const double whole = std::floor(row);
    auto next = std::upper_bound(keys_.begin(), keys_.end(), whole,
                                 [](double r, const TrackKey& key) { return r < key.row; });
    const TrackKey& a = *(next - 1);
    const TrackKey& b = *next;
    double t = (row - a.row) / (static_cast<double>(b.row) - a.row);
    switch (a.interpolation) {
    case KeyInterpolation::Step: return a.value;
    case KeyInterpolation::Linear: break;
    case KeyInterpolation::Smooth: t = t * t * (3.0 - 2.0 * t); break;
    case KeyInterpolation::Ramp: t = t * t; break;
    }
    return a.value + (static_cast<double>(b.value) - a.value) * t;
}

int32_t SyncTrack::keyRowBefore(int32_t row) const {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), row, rowBefore);
    return at == keys_.begin() ? -1 : (at - 1)->row;
}

}  // namespace Demo
