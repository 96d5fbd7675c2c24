// The fixed-function GL state a frame of the show leaves for the next one, read back and put
// back: the switches, blending, depth, colour, fog, lights and materials, the matrices, the
// texture units with their bindings, environment and coordinate generation, and the bound ARB
// programs. A player that jumps in time keeps one with every checkpoint, since effects draw
// with whatever state the frames before them left.
//
// Not covered: the matrix stacks below their tops (empty between frames), texture objects'
// own parameters and contents, program parameters (set before every use), client arrays.
#pragma once

#include "base/state_bytes.h"

#include <cstdint>
#include <vector>

namespace Demo {

class GlStateSnapshot {
public:
    // Reads the current context's state.
    static GlStateSnapshot capture();
    // Makes it the current context's state again.
    void apply() const;

    // As bytes, to keep packed. read() takes only what a capture in this process would hold:
    // false, and the snapshot left empty, for anything else.
    void write(StateWriter& out) const;
    bool read(StateReader& in);

    bool operator==(const GlStateSnapshot& other) const {
        return ints == other.ints && floats == other.floats;
    }

private:
    std::vector<int32_t> ints;
    std::vector<float> floats;
};

}  // namespace Demo
