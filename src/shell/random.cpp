#include "shell/random.h"

namespace Demo {
namespace {
uint32_t state = 1;
}

int randomInt() {
    state = state * 214013u + 2531011u;  // wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFF);
}

uint32_t randomState() { return state; }

void setRandomState(uint32_t newState) { state = newState; }

}  // namespace Demo
