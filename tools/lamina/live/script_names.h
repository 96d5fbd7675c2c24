// What the live view names things by: the TOML names of a script's effects and events, and
// the tempo its beats are counted in. Read from the same text the compiler reads.
#pragma once

#include <string>
#include <vector>

namespace lamina {

struct ScriptNames {
    std::vector<std::string> effects;  // by effect index; "#i" when the effect has no name
    std::vector<std::string> events;   // by event index: the event's `name`, else its effect's
    double tempo = 0.0;                // beats per minute from a top-level `tempo`; 0: none
};

// Never fails: text the compiler would reject gives what could be read.
ScriptNames readScriptNames(const std::string& tomlText);

}  // namespace lamina
