#include "player/checkpoint_store.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Bytes that do not pack smaller, so the budget's arithmetic is plain.
Demo::StateBytes incompressible(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    Demo::StateBytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

Demo::Checkpoint checkpointAt(Demo::CheckpointStore& store, int64_t frame, const void* owner,
                              Demo::StateBytes state) {
    Demo::Checkpoint checkpoint;
    checkpoint.frame = frame;
    checkpoint.common = store.pack(owner, std::move(state));
    return checkpoint;
}

TEST(PackedStateTest, UnpacksWhatWasPackedAndRefusesDamage) {
    const Demo::StateBytes zeros(100000, 0), mixed = incompressible(5000, 7), empty;
    for (const Demo::StateBytes* bytes : {&zeros, &mixed, &empty}) {
        const Demo::PackedState packed = Demo::packState(*bytes);
        Demo::StateBytes back;
        ASSERT_TRUE(Demo::unpackState(packed, back));
        EXPECT_EQ(back, *bytes);
    }
    EXPECT_LT(Demo::packState(zeros).packed.size(), 1000u);

    Demo::PackedState damaged = Demo::packState(mixed);
    damaged.packed[damaged.packed.size() / 2] ^= 0x40;
    Demo::PackedState cut = Demo::packState(mixed);
    cut.packed.resize(cut.packed.size() - 10);
    Demo::PackedState resized = Demo::packState(mixed);
    resized.size += 1;
    for (const Demo::PackedState* bad : {&damaged, &cut, &resized}) {
        Demo::StateBytes out = {1, 2, 3};
        EXPECT_FALSE(Demo::unpackState(*bad, out));
        EXPECT_EQ(out, (Demo::StateBytes{1, 2, 3}));
    }
}

// An owner whose state did not change shares the packing: the store holds it once.
TEST(CheckpointStoreTest, UnchangedStateIsHeldOnce) {
    Demo::CheckpointStore store;
    int owner = 0, other = 0;
    const Demo::StateBytes state = incompressible(50000, 1);
    const Demo::PackedStatePtr first = store.pack(&owner, state);
    const size_t once = store.bytes();
    EXPECT_EQ(store.pack(&owner, state), first);
    EXPECT_EQ(store.bytes(), once);
    EXPECT_NE(store.pack(&other, state), first);  // another owner's state is its own
    EXPECT_NE(store.pack(&owner, incompressible(50000, 2)), first);
}

// Past the budget the checkpoints used longest ago go; the newest and the recently used stay,
// and what is dropped is given back.
TEST(CheckpointStoreTest, KeepsWithinTheBudgetDroppingTheLeastRecentlyUsed) {
    const size_t each = 100000;
    Demo::CheckpointStore store(10 * each);
    int owner = 0;
    for (int64_t frame = 0; frame < 8; ++frame)
        store.add(checkpointAt(store, frame * 10, &owner, incompressible(each, uint32_t(frame))));
    EXPECT_EQ(store.count(), 8u);
    for (int64_t frame = 8; frame < 20; ++frame) {
        ASSERT_NE(store.latestBefore(11), nullptr);  // frame 10 is used all along
        EXPECT_EQ(store.latestBefore(11)->frame, 10);
        store.add(checkpointAt(store, frame * 10, &owner, incompressible(each, uint32_t(frame))));
        EXPECT_LE(store.bytes(), 10 * each + 2 * each) << frame;  // one packing is the owner's last
        EXPECT_TRUE(store.has(frame * 10));
    }
    EXPECT_TRUE(store.has(10));
    EXPECT_FALSE(store.has(0));
    EXPECT_FALSE(store.has(20));
    EXPECT_LT(store.count(), 12u);

    store.setBudget(0);  // the newest always stays
    EXPECT_EQ(store.count(), 1u);
    EXPECT_EQ(store.furthest(), 190);
    store.clear();
    EXPECT_EQ(store.bytes(), 0u);
}

TEST(CheckpointStoreTest, FindsAndDropsByFrame) {
    Demo::CheckpointStore store;
    int owner = 0;
    for (int64_t frame : {5, 50, 500}) store.add(checkpointAt(store, frame, &owner, incompressible(100, uint32_t(frame))));
    EXPECT_EQ(store.latestFrameBefore(5), -1);
    EXPECT_EQ(store.latestFrameBefore(6), 5);
    EXPECT_EQ(store.latestFrameBefore(501), 500);
    EXPECT_EQ(store.latestBefore(5), nullptr);
    store.dropFrom(50);
    EXPECT_EQ(store.furthest(), 5);
    store.drop(5);
    EXPECT_EQ(store.count(), 0u);
}

}  // namespace
