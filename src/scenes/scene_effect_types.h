#pragma once

namespace Demo {

// Registers every scene effect class with the effect factory.
void registerSceneEffectTypes();

}  // namespace Demo
