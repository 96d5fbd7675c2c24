#include "base/random.h"

namespace Demo {
namespace {

uint32_t state = 1;

// The single-precision value nearest 1/32767, so a draw of 32767 maps to exactly 1.
constexpr float inverseRandomMax = 3.0518509e-05f;

}  // namespace

int randomInt() {
    state = state * 214013u + 2531011u;  // wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFF);
}

float randomUnit() { return static_cast<float>(randomInt()) * inverseRandomMax; }

float randomSigned() {
    return (static_cast<float>(randomInt()) * inverseRandomMax - 0.5f) * 2.0f;
}

uint32_t randomState() { return state; }

void setRandomState(uint32_t newState) { state = newState; }

}  // namespace Demo
