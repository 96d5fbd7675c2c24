// A check that a tool may run on a program made from a show's GLSL files before this process
// compiles it (program_files.h). The compiler can crash, run for minutes or take gigabytes on
// a hostile text; a check runs it somewhere that cannot take the process down and answers
// with the problems that stop the build. None is installed by default: the players and the
// tests compile as they always did. Main thread only.
#pragma once

#include "shaders/shader_problem.h"
#include "shaders/shader_source.h"

#include <vector>

namespace Demo {

// Both texts are complete and ready to compile (text()). Empty: build the program here.
using ProgramCheck = std::vector<ShaderProblem> (*)(const ShaderSource& vertex,
                                                    const ShaderSource& fragment);

// Null removes the check.
void setProgramCheck(ProgramCheck check);
ProgramCheck programCheck();

}  // namespace Demo
