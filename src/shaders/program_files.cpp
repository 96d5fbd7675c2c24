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

ProgramTexts passProgramTexts(const std::string& fragmentPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits) {
    ProgramTexts texts;
    const ShaderSource source = loadShaderSource(fragmentPath, limits);
    if (!source.ok()) {
        texts.problems = source.problems;
        return texts;
    }
    // Detected on the expanded text, so an entry point may live in an included file.
    texts.form = detectSourceForm(source.body(source.version()));
    const std::string problem = passProblem(source, texts.form);
    if (!problem.empty()) {
        texts.problems.push_back({fragmentPath, source.versionLineNumber, problem});
        return texts;
    }
    const ShaderSource declared = declareUniforms(source, declarations);
    texts.fragment = texts.form == SourceForm::Shadertoy ? shadertoyFragment(declared) : declared;
    texts.vertex = fullScreenVertexSource(texts.fragment);
    return texts;
}

PassProgram loadPassProgram(const std::string& fragmentPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits) {
    PassProgram pass;
    const ProgramTexts texts = passProgramTexts(fragmentPath, declarations, limits);
    pass.form = texts.form;
    pass.program = reported(texts.problems.empty() ? checkedProgram(texts.vertex, texts.fragment)
                                                   : GlslProgram(texts.problems));
    return pass;
}

GlslProgram loadMeshProgram(const std::string& vertexPath, const std::string& fragmentPath,
                            const ShaderSourceLimits& limits) {
    return loadMeshProgram(vertexPath, fragmentPath, {}, limits);
}

ProgramTexts meshProgramTexts(const std::string& vertexPath, const std::string& fragmentPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits) {
    ProgramTexts texts;
    texts.vertex = declareUniforms(loadShaderSource(vertexPath, limits), declarations);
    texts.fragment = declareUniforms(loadShaderSource(fragmentPath, limits), declarations);
    return texts;
}

GlslProgram loadMeshProgram(const std::string& vertexPath, const std::string& fragmentPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits) {
    const ProgramTexts texts = meshProgramTexts(vertexPath, fragmentPath, declarations, limits);
    return reported(checkedProgram(texts.vertex, texts.fragment));
}

}  // namespace Demo
