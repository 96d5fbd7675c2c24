// The shader check of `lamina live` and `lamina capture`: every program made from a show's
// GLSL files is first compiled, linked and drawn once by a child process, this executable run
// again with a hidden command, under a memory limit (RLIMIT_AS, set by the child on itself)
// and a wall-clock limit (the parent kills the child with SIGKILL). A child that crashes, runs
// out of time or out of memory fails that program with one problem at its file; the session
// goes on, and live keeps the effect's last good build. A program the child built (or that
// the compiler refused with a message) is then built in this process as before, where Mesa's
// shader cache makes the second compile quick.
#pragma once

#include <CLI/CLI.hpp>

namespace lamina {

struct ShaderCheckLimits {
    bool enabled = true;
    double seconds = 20.0;  // wall clock for the whole child, start-up included; 0: no limit
    long megabytes = 2048;  // the child's address space; 0: no limit
};

// --shader-time-limit, --shader-memory-limit and --no-shader-check, written into limits.
void addShaderCheckOptions(CLI::App& command, ShaderCheckLimits& limits);

// Installs the check as the engine's program check (Demo::setProgramCheck) with these
// limits, or removes it when they are not enabled. Main thread, before the show loads.
void installShaderCheck(const ShaderCheckLimits& limits);

// The hidden command the child runs; nobody types it.
void addShaderCheckChildCommand(CLI::App& lamina);

}  // namespace lamina
