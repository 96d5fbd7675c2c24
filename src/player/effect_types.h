// Every effect class of the engine, as one call for the programs that load demo files.
#pragma once

namespace Demo {

// Registers the tables of the primitive, audio and scene effects with the factory. Safe to
// call more than once; programs call it before their first load.
void registerAllEffectTypes();

}  // namespace Demo
