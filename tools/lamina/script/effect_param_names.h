// The named event parameters of one effect of a script: its type's own (the type table),
// then those its text declares (a shader's Uniform= lines). The compiler reads events and
// animators by these names, the decompiler writes them, and `lamina script types` lists them.
#pragma once

#include "script/effect_factory.h"

#include <string>
#include <vector>

namespace lamina {

struct EffectParamNames {
    std::vector<Demo::TextParam> params;
    // Why the text's declarations are refused; empty when they are not. The type's own
    // names are still in params.
    std::string problem;
};

// Null type: no names. Null text: the type's own names alone, whatever its texts declare.
EffectParamNames effectParamNames(const Demo::EffectType* type, const std::string* text);

// The names as a list for messages: "colour, alpha".
std::string paramNameList(const std::vector<Demo::TextParam>& params);

}  // namespace lamina
