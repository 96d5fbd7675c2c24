// Every effect class of the engine, as one call for the programs that load demo files.
#pragma once

#include <cstddef>

namespace Demo {

// Registers the tables of the primitive, audio and scene effects with the factory. Safe to
// call more than once; programs call it before their first load.
void registerAllEffectTypes();

// The most bytes one effect of a registered type can save (Effect::saveState): a shader pass
// at the largest Size= there is, reading itself, with compute images. Every other effect saves
// far less (the largest, the slime scene's two 800 x 600 half-float targets, is 7.7 MB). A
// reader of saved states takes a larger one for damage.
size_t maxEffectStateBytes();

}  // namespace Demo
