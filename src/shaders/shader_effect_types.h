#pragma once

namespace Demo {

// Registers the GLSL effect classes (shader, bind-shader, shader-off) with the effect factory.
void registerShaderEffectTypes();

}  // namespace Demo
