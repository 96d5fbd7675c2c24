#pragma once

namespace Demo {

// Registers every effect class of the engine with the factory. Programs that load demo files
// call it once before the first load.
void registerAllEffectTypes();

}  // namespace Demo
