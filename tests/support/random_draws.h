// Counting and replaying draws of the shared generator, so tests can check the order and the
// number of random calls a step makes.
#pragma once

#include "base/random.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// The generator's state after `count` more draws from `state`.
inline uint32_t advanced(uint32_t state, int count) {
    for (int i = 0; i < count; ++i) state = state * 214013u + 2531011u;
    return state;
}

// How many draws lead from state `from` to state `to`; -1 if not within `limit` draws.
inline int drawsBetween(uint32_t from, uint32_t to, int limit = 1000000) {
    for (int n = 0; n <= limit; ++n) {
        if (from == to) return n;
        from = advanced(from, 1);
    }
    return -1;
}

// The next `count` values a function drawing through `draw` would get from `state`, leaving the
// generator where it was.
template <typename Draw>
std::vector<float> replay(uint32_t state, int count, Draw draw) {
    const uint32_t saved = Demo::randomState();
    Demo::setRandomState(state);
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(draw());
    Demo::setRandomState(saved);
    return values;
}

}  // namespace testsupport
