// What the live view names things by: the TOML names of a script's effects and events, and
// the tempo its beats are counted in. Read from the same text the compiler reads.
#pragma once

#include <string>
#include <vector>

namespace lamina {

// A top-level [[marker]] table: a named place on the time line.
struct ScriptMarker {
    std::string name;
    float time = 0.0f;  // demo seconds, at the precision the compiler reads numbers in
};

struct ScriptNames {
    std::vector<std::string> effects;  // by effect index; "#i" when the effect has no name
    std::vector<std::string> events;   // by event index: the event's `name`, else its effect's
    double tempo = 0.0;                // beats per minute from a top-level `tempo`; 0: none
    std::vector<ScriptMarker> markers;  // in file order
};

// Never fails: text the compiler would reject gives what could be read.
ScriptNames readScriptNames(const std::string& tomlText);

// What tells one text of the TOML from another: the 64-bit FNV-1a hash of its exact bytes as
// 16 lowercase hex digits.
std::string sourceHash(const std::string& bytes);

}  // namespace lamina
