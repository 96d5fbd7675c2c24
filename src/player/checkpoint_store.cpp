/*
 * Packs saved state into shared, counted buffers and keeps the checkpoints that refer to them
 * ordered by frame. Each packing adds its size to a shared counter and takes it off when its last
 * holder lets go, so the total follows real lifetimes. Adding a checkpoint or looking one up
 * stamps it with a rising use number, which decides what goes when the budget shrinks or is
 * exceeded.
 */
#include "player/checkpoint_store.h"

#include <iterator>
#include <utility>

namespace Demo {

CheckpointStore::CheckpointStore(size_t budgetBytes)
    : held_(std::make_shared<size_t>(0)), budget_(budgetBytes) {}

CheckpointStore::~CheckpointStore() = default;

PackedStatePtr CheckpointStore::pack(const void* owner, StateBytes bytes) {
    LastPacked& last = lastPacked_[owner];
    if (last.packed && last.bytes == bytes) return last.packed;
    last.packed = adopt(packState(bytes));
    last.bytes = std::move(bytes);
    return last.packed;
}

PackedStatePtr CheckpointStore::adopt(PackedState packed) {
    PackedState* held = new PackedState(std::move(packed));
    const size_t size = held->packed.capacity() + sizeof(PackedState);
    *held_ += size;
    std::shared_ptr<size_t> counter = held_;
    // The deleter holds its own reference to the counter, so a packing may outlive the store.
    return PackedStatePtr(held, [counter, size](const PackedState* p) {
        *counter -= size;
        delete p;
    });
}

void CheckpointStore::add(Checkpoint checkpoint) {
    const int64_t frame = checkpoint.frame;
    Entry& entry = entries_[frame];
    entry.checkpoint = std::move(checkpoint);
    entry.lastUsed = ++uses_;
    keepWithinBudget(frame);
}

void CheckpointStore::keepWithinBudget(int64_t keep) {
    // Dropping an entry may free nothing while its packings are shared or remembered in
    // lastPacked_, so the total is tested again each round. With two entries or more, one besides
    // keep can always be found.
    while (*held_ > budget_ && entries_.size() > 1) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first != keep && (oldest == entries_.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        entries_.erase(oldest);
    }
}

// Strictly before: with checkpoints at 10 and 20, n = 20 finds 10, n = 21 finds 20 and n = 10
// finds none.
const Checkpoint* CheckpointStore::latestBefore(int64_t n) {
    auto it = entries_.lower_bound(n);  // the first at or after n
    if (it == entries_.begin()) return nullptr;
    --it;
    it->second.lastUsed = ++uses_;
    return &it->second.checkpoint;
}

int64_t CheckpointStore::latestFrameBefore(int64_t n) const {
    auto it = entries_.lower_bound(n);
    return it == entries_.begin() ? -1 : std::prev(it)->first;
}

void CheckpointStore::drop(int64_t frame) { entries_.erase(frame); }

void CheckpointStore::dropFrom(int64_t frame) {
    entries_.erase(entries_.lower_bound(frame), entries_.end());
}

void CheckpointStore::forget(const Effect* effect) {
    for (auto& entry : entries_) entry.second.checkpoint.effects.erase(effect);
    lastPacked_.erase(effect);
}

void CheckpointStore::clear() {
    entries_.clear();
    lastPacked_.clear();
}

void CheckpointStore::setBudget(size_t bytes) {
    budget_ = bytes;
    if (!entries_.empty()) keepWithinBudget(entries_.rbegin()->first);
}

}  // namespace Demo
