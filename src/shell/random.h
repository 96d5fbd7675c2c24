// The program's one pseudo-random generator, shared by the animators and the effects, so the
// order of calls fixes every random value of a run.
#pragma once

#include <cstdint>

namespace Demo {

// Next value, 0 to 32767. The state starts at 1 and the player never reseeds it.
int randomInt();

// For tools and tests that need the generator at a known point (a fresh run starts at 1).
uint32_t randomState();
void setRandomState(uint32_t state);

}  // namespace Demo
