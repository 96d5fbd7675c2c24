// The effect types the engine registers and the names of their event parameters: the table
// the TOML compiler resolves `type = "..."` and named parameters with.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace lamina {

// One line per type name, in id order: the name, its ids, and each named parameter as
// NAME=params[FIRST] or NAME=params[FIRST..LAST]. Types that share a name ("nothing") share
// a line.
std::string effectTypesText();

// The same as a Markdown table with the columns type, id and named event parameters.
std::string effectTypesMarkdown();

// `lamina script types [--markdown]`, added under the script noun.
void addScriptTypesCommand(CLI::App& script);

}  // namespace lamina
