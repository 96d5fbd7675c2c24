// The keys of a show's TOML, table by table, with what each holds: the compiler refuses any
// other key with these lists, and lamina(1) prints them, so the two cannot differ.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace lamina {

struct ScriptKey {
    const char* key;
    const char* what;
};

struct ScriptTable {
    const char* name;  // "the top level", "[[effect]]", "[[event]]", "[[animator]]", "sine", ...
    const char* what;
    const ScriptKey* keys;
    size_t count;
};

extern const ScriptTable scriptTables[];
extern const size_t scriptTableCount;

// The keys of the table of that name; empty for a name that is not one.
std::set<std::string> scriptKeyNames(const std::string& table);

}  // namespace lamina
