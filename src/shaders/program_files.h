// Programs made from the GLSL files a show names. Each load reads the files (with their
// includes), compiles and links; when anything fails the program is empty, each problem is
// written once to stderr as "path:line: message" (reportShaderProblems) and kept in the
// program's problems() for a caller that shows them elsewhere. The installed program check
// (program_check.h), when there is one, sees the texts first and may refuse them. Main thread,
// a context current.
#pragma once

#include "shaders/glsl_program.h"
#include "shaders/shader_source.h"
#include "shaders/source_form.h"
#include "shaders/uniform_declarations.h"

#include <string>
#include <vector>

namespace Demo {

struct PassProgram {
    GlslProgram program;
    SourceForm form = SourceForm::Unknown;  // which uniform set the source expects
};

// The two complete texts a program is compiled from, as the loads below make them, or the
// problems that stop it before any compiler sees it. Reads files only: no GL.
struct ProgramTexts {
    ShaderSource vertex;
    ShaderSource fragment;
    SourceForm form = SourceForm::Unknown;
    std::vector<ShaderProblem> problems;

    bool ok() const { return problems.empty() && vertex.ok() && fragment.ok(); }
};

ProgramTexts passProgramTexts(const std::string& fragmentPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits = {});
// The same with a common file in front (loadPassProgram below); "" for none.
ProgramTexts passProgramTexts(const std::string& fragmentPath, const std::string& commonPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits = {});
ProgramTexts meshProgramTexts(const std::string& vertexPath, const std::string& fragmentPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits = {});

// A full-screen fragment pass from one file, drawn with drawFullScreenTriangle. A Shadertoy
// form source is wrapped (shadertoy_source.h); a plain one (Bonzomatic's) compiles as
// written and must have a #version line of 130 or later, which the vertex stage copies.
PassProgram loadPassProgram(const std::string& fragmentPath,
                            const ShaderSourceLimits& limits = {});
// The same with uniforms the source may use without declaring them (declareUniforms), in
// either form.
PassProgram loadPassProgram(const std::string& fragmentPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits = {});
// The same with a common file (Shadertoy's Common tab) put in front of the source, after the
// generated declarations; its lines keep their own file in messages. It may not have a
// #version line. An empty commonPath is none. A source with Shadertoy's export wrapper (a
// main that only calls mainImage) loses the wrapper and is compiled in Shadertoy's form.
PassProgram loadPassProgram(const std::string& fragmentPath, const std::string& commonPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits = {});

// pass with the pieces of the file at commonPath put in front of its own (after its #version
// line), each keeping its file and lines in messages; or pass with the common file's problem,
// or one when it has a #version line. The Common= of a pass (Shadertoy's Common tab).
ShaderSource withCommonFile(const ShaderSource& pass, const std::string& commonPath,
                            const ShaderSourceLimits& limits = {});

// A program for geometry: both files compile as written, each with its own #version.
GlslProgram loadMeshProgram(const std::string& vertexPath, const std::string& fragmentPath,
                            const ShaderSourceLimits& limits = {});
// The same with the declarations written into both stages where they do not declare them.
GlslProgram loadMeshProgram(const std::string& vertexPath, const std::string& fragmentPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits = {});

}  // namespace Demo
