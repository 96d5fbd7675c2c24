// The checkpoints a playback jumps back to, by frame, packed and held within a memory budget:
// past the budget the checkpoint used longest ago is dropped. An effect's state that has not
// changed since it was last packed shares that packing, so idle effects cost one copy.
//
// What a checkpoint holds is the playback's business (see frame_playback.h); the store packs,
// counts, finds and drops.
#pragma once

#include "base/state_bytes.h"
#include "player/packed_state.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace Demo {

class Effect;

using PackedStatePtr = std::shared_ptr<const PackedState>;

struct Checkpoint {
    int64_t frame = -1;
    PackedStatePtr common;                          // random state, sync channels, GL state
    std::map<const Effect*, PackedStatePtr> effects;  // the effects with state, as they saved it
};

class CheckpointStore {
public:
    static constexpr size_t defaultBudgetBytes = size_t(512) << 20;

    explicit CheckpointStore(size_t budgetBytes = defaultBudgetBytes);
    ~CheckpointStore();
    CheckpointStore(const CheckpointStore&) = delete;
    CheckpointStore& operator=(const CheckpointStore&) = delete;

    // Packs the state `owner` saved; the same bytes as its last packing share that packing.
    PackedStatePtr pack(const void* owner, StateBytes bytes);
    // Holds a packing made elsewhere (read back from a file), counted like the store's own.
    PackedStatePtr adopt(PackedState packed);

    // Keeps a checkpoint (in place of one at the same frame), then drops the checkpoints used
    // longest ago until the packed bytes held fit the budget again. The new one always stays.
    void add(Checkpoint checkpoint);

    // The latest checkpoint before frame n, counted as used now; null when there is none.
    const Checkpoint* latestBefore(int64_t n);
    // The frame of the latest checkpoint before frame n, without counting it as used; -1 when
    // there is none.
    int64_t latestFrameBefore(int64_t n) const;
    bool has(int64_t frame) const { return entries_.count(frame) != 0; }
    // The frame of the latest checkpoint; -1 when there is none.
    int64_t furthest() const { return entries_.empty() ? -1 : entries_.rbegin()->first; }

    void drop(int64_t frame);
    void dropFrom(int64_t frame);     // every checkpoint at or after the frame
    void forget(const Effect* effect);  // a deleted effect: its address may come back for another
    void clear();

    size_t count() const { return entries_.size(); }
    // Packed bytes held, shared packings counted once.
    size_t bytes() const { return *held_; }
    size_t budget() const { return budget_; }
    void setBudget(size_t bytes);

    // Every checkpoint by frame, in order (read only: to write them out).
    template <class Visit>
    void forEach(Visit visit) const {
        for (const auto& entry : entries_) visit(entry.second.checkpoint);
    }

private:
    struct Entry {
        Checkpoint checkpoint;
        uint64_t lastUsed = 0;
    };
    struct LastPacked {
        StateBytes bytes;
        PackedStatePtr packed;
    };
    void keepWithinBudget(int64_t keep);

    std::shared_ptr<size_t> held_;  // before everything holding packings: their deleter counts here
    size_t budget_;
    uint64_t uses_ = 0;
    std::map<int64_t, Entry> entries_;
    std::map<const void*, LastPacked> lastPacked_;
};

}  // namespace Demo
