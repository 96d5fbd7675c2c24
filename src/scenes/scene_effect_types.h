#pragma once

namespace Demo {

// Registers the scene effects with the factory.
void registerSceneEffectTypes();

}  // namespace Demo
