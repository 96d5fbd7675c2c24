#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shaders/program_files.h"

namespace Demo {

constexpr int32_t shaderTypeId = 69;      // `shader`: a full-screen pass
constexpr int32_t bindShaderTypeId = 70;  // `bind-shader`: a program for geometry

// Registers the GLSL effect classes (shader, bind-shader, shader-off) with the effect factory.
void registerShaderEffectTypes();

// The programs an effect of this type with this parameter text builds when it is made, as
// their texts: what a check can look at before the effect exists. Empty for other types and
// for texts that stop the effect before it builds a program.
std::vector<ProgramTexts> programTextsOfEffect(int32_t typeId, const std::string& paramText);

}  // namespace Demo
