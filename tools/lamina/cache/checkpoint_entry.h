// One show's checkpoints as a file of the cache. Little-endian, no padding:
//
//   magic "LMCKPTS\x1a", u32 format version, the 16-byte key
//   u64 checkpoint count, u64 packing count
//   per checkpoint: i64 frame, u64 packing of its common state, u32 effect count,
//                   then per effect (by ascending index in System::effects): u32 index, u64 packing
//   per packing:    u64 unpacked size, u64 packed length, the packed bytes (one zstd frame)
//   XXH3-128 of every byte before it
//
// A packing shared by several checkpoints (an idle effect's state) is written once. The table
// comes before the packings so a reader that wants one checkpoint keeps only its packings.
//
// The reader trusts nothing: every count and index is checked against the bytes left and the
// show it is read for, and the file's hash against its bytes, before anything is returned.
#pragma once

#include "cache/cache_key.h"
#include "player/packed_state.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lamina {

constexpr uint32_t entryFormatVersion = 1;
// No effect saves more than this (player/effect_types.h); the state every checkpoint
// shares is smaller still.
uint64_t maxStateBytes();

struct EntryCheckpoint {
    int64_t frame = 0;
    uint64_t common = 0;                                // index into the packings
    std::vector<std::pair<uint32_t, uint64_t>> effects;  // effect index, packing index
};

// What an entry holds, for writing: packings by pointer, each once.
struct EntryToWrite {
    std::vector<EntryCheckpoint> checkpoints;  // by ascending frame
    std::vector<const Demo::PackedState*> packings;
};

// Its bytes on disk.
uint64_t entryFileSize(const EntryToWrite& entry);

// Writes the entry whole or not at all: a temporary file beside `path`, flushed to the disk,
// then renamed over it. False with one line in `error`.
bool writeEntry(const std::string& path, const CacheKey& key, const EntryToWrite& entry,
                std::string& error);

// The show an entry is read for: how many effects it has and which of them have state.
struct EntryShow {
    std::vector<bool> stateful;  // by effect index
};

struct EntryRead {
    std::vector<EntryCheckpoint> checkpoints;
    std::vector<Demo::PackedState> packings;  // those of the checkpoints kept; the rest empty
};

enum class EntryReadResult { Read, Missing, Damaged };

// Reads the entry at `path` for `key` and `show`, keeping every checkpoint, or with
// before >= 0 only the latest before that frame (none when there is none). With
// verifyPackings every kept packing is also unpacked once to check its content checksum.
// Damaged: `why` says what was wrong in a few words and `out` is empty.
EntryReadResult readEntry(const std::string& path, const CacheKey& key, const EntryShow& show,
                          int64_t before, bool verifyPackings, EntryRead& out, std::string& why);

}  // namespace lamina
