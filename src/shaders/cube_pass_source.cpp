#include "shaders/cube_pass_source.h"

#include "shaders/full_screen_triangle.h"
#include "shaders/glsl_tokens.h"
#include "shaders/program_check.h"
#include "shaders/program_files.h"
#include "shaders/shader_problem.h"
#include "shaders/shadertoy_source.h"

#include <string_view>

namespace Demo {

const char* const cubeFaceUniform = "laminaCubeFace";

namespace {

const char* const cubeWrapperName = "(cube map wrapper)";

// mainImage for the face being drawn: the direction through the pixel, as GL picks a face's
// (s, t) from a direction, read backwards.
const char* const cubeWrapper =
    "uniform int laminaCubeFace;\n"
    "void mainImage(out vec4 laminaColour, in vec2 laminaCoord) {\n"
    "    vec2 c = 2.0 * laminaCoord / iResolution.xy - 1.0;\n"
    "    vec3 d = laminaCubeFace == 0 ? vec3(1.0, -c.y, -c.x)\n"
    "           : laminaCubeFace == 1 ? vec3(-1.0, -c.y, c.x)\n"
    "           : laminaCubeFace == 2 ? vec3(c.x, 1.0, c.y)\n"
    "           : laminaCubeFace == 3 ? vec3(c.x, -1.0, -c.y)\n"
    "           : laminaCubeFace == 4 ? vec3(c.x, -c.y, 1.0)\n"
    "           : vec3(-c.x, -c.y, -1.0);\n"
    "    mainCubemap(laminaColour, laminaCoord, vec3(0.0), normalize(d));\n"
    "}\n";

}  // namespace

bool definesMainCubemap(const std::string& text) {
    const std::vector<std::string_view> tokens = glslTokens(text);
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "{") ++depth;
        else if (tokens[i] == "}") --depth;
        if (depth != 0 || tokens[i] != "mainCubemap" || i == 0 || tokens[i - 1] != "void") continue;
        if (i + 1 >= tokens.size() || tokens[i + 1] != "(") continue;
        size_t close = i + 1;
        while (close < tokens.size() && tokens[close] != ")") ++close;
        if (close + 1 < tokens.size() && tokens[close + 1] == "{") return true;
    }
    return false;
}

PassProgram loadCubePassProgram(const std::string& fragmentPath, const std::string& commonPath,
                                const std::vector<UniformDeclaration>& declarations) {
    auto fail = [](std::vector<ShaderProblem> problems) {
        reportShaderProblems(problems);
        PassProgram failed;
        failed.program = GlslProgram(std::move(problems));
        return failed;
    };
    ShaderSource source = loadShaderSource(fragmentPath);
    if (source.ok() && !commonPath.empty()) source = withCommonFile(source, commonPath);
    if (!source.ok()) return fail(source.problems);
    if (!definesMainCubemap(source.body(source.version())))
        return fail({{fragmentPath, source.versionLineNumber,
                      "a pass with Cube=1 defines mainCubemap(out vec4, in vec2, in vec3, in vec3)"}});
    ShaderSource wrapped = declareUniforms(source, declarations);
    const int wrapper = wrapped.sources.add(cubeWrapperName);
    if (wrapper < 0) return fail({{fragmentPath, 0, "too many files to add the cube map wrapper"}});
    wrapped.pieces.push_back({wrapper, 1, cubeWrapper});
    PassProgram pass;
    pass.form = SourceForm::Shadertoy;
    const ShaderSource fragment = shadertoyFragment(wrapped);
    const ShaderSource vertex = fullScreenVertexSource(fragment);
    const ProgramCheck check = programCheck();
    if (check != nullptr && vertex.ok() && fragment.ok()) {
        std::vector<ShaderProblem> problems = check(vertex, fragment);
        if (!problems.empty()) return fail(std::move(problems));
    }
    pass.program = GlslProgram(vertex, fragment);
    reportShaderProblems(pass.program.problems());
    return pass;
}

}  // namespace Demo
