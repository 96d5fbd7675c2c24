// The lamina tool's subcommands. Each noun lives in its own file and adds itself to the app.
#pragma once

#include <CLI/CLI.hpp>

namespace lamina {

// Each adds one noun (with its verbs) to the tool. A command's callback throws
// CLI::RuntimeError(code) to exit non-zero after printing its own message to stderr.
using CommandRegistrar = void (*)(CLI::App& lamina);

void addAssetsCommand(CLI::App& lamina);

}  // namespace lamina
