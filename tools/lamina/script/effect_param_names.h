// The named event parameters of one effect of a script: its type's own (the type table),
// then those its text declares (a shader's Uniform= lines). The compiler reads events and
// animators by these names, the decompiler writes them, and `lamina script types` lists them.
// An effect's text is checked here too, against its type's text keys (the same table).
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
    int problemLine = 0;  // the line of the text it is about, from 1; 0: the whole text
};

// Whether text says only what the type's init reads (its text keys): every line KEY=VALUE
// with a known key, none but a repeating one twice, and, for a type that reads its text
// through findParam (no reader of its own), every key it asks for present. Empty when it
// does, else why not, with the text's line in line (0 for the whole text). A type without
// text keys reads no text: anything goes.
std::string textKeyProblem(const Demo::EffectType& type, const std::string& text, int& line);

// The type's text keys as a list for messages: "MeshFile, Texture0".
std::string textKeyList(const Demo::EffectType& type);

// Null type: no names. Null text: the type's own names alone, whatever its texts declare.
EffectParamNames effectParamNames(const Demo::EffectType* type, const std::string* text);

// The names as a list for messages: "colour, alpha".
std::string paramNameList(const std::vector<Demo::TextParam>& params);

}  // namespace lamina
