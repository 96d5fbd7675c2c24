#include "shaders/program_files.h"

#include "shaders/full_screen_triangle.h"
#include "shaders/program_check.h"
#include "shaders/shadertoy_source.h"

#include <utility>

namespace Demo {

namespace {

GlslProgram reported(GlslProgram program) {
    reportShaderProblems(program.problems());
    return program;
}

// The program, or an empty one with the installed check's problems when the check refuses
// the texts. Texts that already have problems are not checked: they never reach a compiler.
GlslProgram checkedProgram(const ShaderSource& vertex, const ShaderSource& fragment) {
    const ProgramCheck check = programCheck();
    if (check != nullptr && vertex.ok() && fragment.ok()) {
        std::vector<ShaderProblem> problems = check(vertex, fragment);
        if (!problems.empty()) return GlslProgram(std::move(problems));
    }
    return GlslProgram(vertex, fragment);
}

// Why a source cannot be a full-screen pass, placed at its version line; "" when it can.
std::string passProblem(const ShaderSource& source, SourceForm form) {
    if (form == SourceForm::Unknown)
        return "defines neither main() nor mainImage(out vec4, in vec2)";
    if (form == SourceForm::Plain && !fullScreenVersionSupported(source.version()))
        return "a pass with its own main() needs a #version line of 130 or later";
    return "";
}

}  // namespace

PassProgram loadPassProgram(const std::string& fragmentPath, const ShaderSourceLimits& limits) {
    return loadPassProgram(fragmentPath, {}, limits);
}

PassProgram loadPassProgram(const std::string& fragmentPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits) {
    PassProgram pass;
    const ShaderSource source = loadShaderSource(fragmentPath, limits);
    if (!source.ok()) {
        pass.program = reported(GlslProgram(source.problems));
        return pass;
    }
    // Detected on the expanded text, so an entry point may live in an included file.
    pass.form = detectSourceForm(source.body(source.version()));
    const std::string problem = passProblem(source, pass.form);
    if (!problem.empty()) {
        pass.program =
            reported(GlslProgram({{fragmentPath, source.versionLineNumber, problem}}));
        return pass;
    }
    const ShaderSource declared = declareUniforms(source, declarations);
    const ShaderSource fragment =
        pass.form == SourceForm::Shadertoy ? shadertoyFragment(declared) : declared;
    pass.program =
        reported(checkedProgram(fullScreenVertexSource(fragment), fragment));
    return pass;
}

GlslProgram loadMeshProgram(const std::string& vertexPath, const std::string& fragmentPath,
                            const ShaderSourceLimits& limits) {
    return loadMeshProgram(vertexPath, fragmentPath, {}, limits);
}

GlslProgram loadMeshProgram(const std::string& vertexPath, const std::string& fragmentPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits) {
    return reported(checkedProgram(declareUniforms(loadShaderSource(vertexPath, limits), declarations),
                                   declareUniforms(loadShaderSource(fragmentPath, limits), declarations)));
}

}  // namespace Demo
