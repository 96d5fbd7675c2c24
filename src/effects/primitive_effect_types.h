#pragma once

namespace Demo {

// Registers every primitive effect class with the effect factory.
void registerPrimitiveEffectTypes();

}  // namespace Demo
