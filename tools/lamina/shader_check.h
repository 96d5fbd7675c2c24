// The shader check of `lamina live` and `lamina capture`: every program made from a show's
// GLSL files is first compiled, linked and drawn once by a child process, this executable run
// again with a hidden command, under a memory limit (RLIMIT_AS, set by the child on itself)
// and a wall-clock limit (the parent kills the child with SIGKILL). A child that crashes, runs
// out of time or out of memory fails that program with one problem at its file; the session
// goes on, and live keeps the effect's last good build. A program the child built (or that
// the compiler refused with a message) is then built in this process as before, where Mesa's
// shader cache makes the second compile quick. Each verdict is kept by the texts it was given,
// so a program built again from the same texts is not checked again.
#pragma once

#include "shaders/program_files.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <vector>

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

// Checks started without waiting, for a session that plays on while they run: a child for
// each program whose texts have no verdict yet. A program built once they are done takes its
// verdict instead of waiting for a child of its own. Destroying it stops the children still
// running (their programs are then checked again when built). Main thread only.
class BackgroundShaderCheck {
public:
    // Nothing starts when no check is installed or every program's texts have a verdict.
    explicit BackgroundShaderCheck(const std::vector<Demo::ProgramTexts>& programs);
    ~BackgroundShaderCheck();
    BackgroundShaderCheck(const BackgroundShaderCheck&) = delete;
    BackgroundShaderCheck& operator=(const BackgroundShaderCheck&) = delete;

    // Whether any child was started, and when.
    bool started() const { return !running_.empty(); }
    std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }
    // Looks at the children without blocking; true once each has ended or been stopped at the
    // time limit, and its verdict is kept.
    bool done();

private:
    struct Child;
    std::vector<std::unique_ptr<Child>> running_;
    std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
};

// The hidden command the child runs; nobody types it.
void addShaderCheckChildCommand(CLI::App& lamina);

}  // namespace lamina
