// The effect types the engine registers and the names of their event parameters: the table
// the TOML compiler resolves `type = "..."` and named parameters with.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace lamina {

// One line per type name, in id order, tab-separated: the name, its ids, each named parameter
// as NAME=params[FIRST] or NAME=params[FIRST..LAST], and for a type that reads text its keys
// as "text: MeshFile (file, required), ...". Types that share a name ("nothing") share a line.
std::string effectTypesText();

// The same as a Markdown table with the columns type, id, named event parameters and text keys.
std::string effectTypesMarkdown();

// `lamina script types [--markdown]`, added under the script noun.
void addScriptTypesCommand(CLI::App& script);

}  // namespace lamina
