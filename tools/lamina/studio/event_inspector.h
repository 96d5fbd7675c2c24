// What the studio's inspector shows of one event: the object of GET /api/event/N
// (docs/studio.md). Its named parameters with their values, a kind and a slider's range each,
// which elements animators drive, and its effect's text lines.
//
// Pure functions of their arguments; any thread.
#pragma once

#include "live/script_names.h"
#include "script/demo_file.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace lamina::studio {

// A parameter's kind and the range a slider gives it (values outside it still show and edit).
struct ParamRange {
    const char* kind = "number";  // number, colour, angle, time, position, scale, count, flag
    double min = 0.0, max = 1.0, step = 0.01;
};

// By the parameter's name; a name no table knows gets a number's range, widened to hold the
// values it has now.
ParamRange paramRange(const std::string& name, const float* values, int count);

// The keys of an effect's text lines that the inspector offers, by type name, each
// {"key":"MeshFile","file":true}. The one place those lists are filled in; empty for a type
// not listed.
nlohmann::json textKeys(const char* typeName);

// The object for event `index`, or nullopt when the script has no such event. tomlText, the
// text the script was compiled from, gives the effect's text lines as the TOML writes them
// (the compiler may add to a text: a sync-tracks effect's tempo); without it, or for an
// effect whose text is not written as lines, they are the compiled text's.
std::optional<nlohmann::json> eventJson(const Demo::DemoScript& script, const ScriptNames& names, size_t index,
                                        const std::string& sourceHash, const std::string* tomlText = nullptr);

}  // namespace lamina::studio
