// The program's one pseudo-random generator, shared by the animators, the effects and the
// scenes' simulations, so the order of calls fixes every random value of a run.
#pragma once

#include <cstdint>

namespace Demo {

// Next value, 0 to 32767. The state starts at 1 and the player never reseeds it.
int randomInt();

// One draw scaled to [0, 1] and to [-1, 1]; 32767 maps to exactly 1.
float randomUnit();
float randomSigned();

// For tools and tests that need the generator at a known point (a fresh run starts at 1).
uint32_t randomState();
void setRandomState(uint32_t state);

}  // namespace Demo
