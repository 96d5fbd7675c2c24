// State bytes packed with zstd for keeping: a checkpoint holds many copies of state that is
// mostly zeros, repeats or stays the same from one checkpoint to the next.
#pragma once

#include "base/state_bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Demo {

struct PackedState {
    std::vector<uint8_t> packed;  // one zstd frame with its content checksum
    size_t size = 0;              // the bytes it unpacks to
};

// Fast packing: checkpoints are laid while the show plays.
PackedState packState(const StateBytes& bytes);

// False, with `out` untouched, when the packed bytes are damaged or unpack to another size.
bool unpackState(const PackedState& state, StateBytes& out);

}  // namespace Demo
