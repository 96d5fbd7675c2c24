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

// The pieces' text one after another, without #line directives.
std::string joinedText(const ShaderSource& source) {
    std::string text;
    for (const SourcePiece& piece : source.pieces) text += piece.text;
    return text;
}

// Blanks the bytes [begin, end) of joinedText(source), newlines kept so lines keep their
// numbers.
void blank(ShaderSource& source, size_t begin, size_t end) {
    size_t at = 0;
    for (SourcePiece& piece : source.pieces) {
        for (size_t i = 0; i < piece.text.size(); ++i, ++at)
            if (at >= begin && at < end && piece.text[i] != '\n') piece.text[i] = ' ';
    }
}

}  // namespace

ShaderSource withCommonFile(const ShaderSource& pass, const std::string& commonPath,
                            const ShaderSourceLimits& limits) {
    const ShaderSource common = loadShaderSource(commonPath, limits);
    ShaderSource out = pass;
    if (!common.ok()) {
        out.problems = common.problems;
        return out;
    }
    if (!common.versionLine.empty()) {
        out.problems.push_back({commonPath, common.versionLineNumber,
                                "a Common= file goes in front of a pass and cannot have a #version line"});
        return out;
    }
    std::vector<SourcePiece> pieces;
    for (const SourcePiece& piece : common.pieces) {
        const int number = out.sources.add(common.sources.path(piece.source));
        if (number < 0) {
            out.problems.push_back({commonPath, 0, "more than " + std::to_string(SourceMap::maxSources) +
                                                       " files in one shader"});
            return out;
        }
        pieces.push_back({number, piece.firstLine, piece.text});
    }
    out.pieces.insert(out.pieces.begin(), pieces.begin(), pieces.end());
    return out;
}

PassProgram loadPassProgram(const std::string& fragmentPath, const ShaderSourceLimits& limits) {
    return loadPassProgram(fragmentPath, {}, limits);
}

ProgramTexts passProgramTexts(const std::string& fragmentPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits) {
    return passProgramTexts(fragmentPath, "", declarations, limits);
}

ProgramTexts passProgramTexts(const std::string& fragmentPath, const std::string& commonPath,
                              const std::vector<UniformDeclaration>& declarations,
                              const ShaderSourceLimits& limits) {
    ProgramTexts texts;
    ShaderSource source = loadShaderSource(fragmentPath, limits);
    if (source.ok() && !commonPath.empty()) source = withCommonFile(source, commonPath, limits);
    if (!source.ok()) {
        texts.problems = source.problems;
        return texts;
    }
    // Detected on the expanded text, so an entry point (or the macro that makes it) may live
    // in an included file or the common one.
    const SourceEntry entry = examineSource(joinedText(source));
    texts.form = entry.form;
    if (entry.wrapperEnd > entry.wrapperBegin) blank(source, entry.wrapperBegin, entry.wrapperEnd);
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
    return loadPassProgram(fragmentPath, "", declarations, limits);
}

PassProgram loadPassProgram(const std::string& fragmentPath, const std::string& commonPath,
                            const std::vector<UniformDeclaration>& declarations,
                            const ShaderSourceLimits& limits) {
    PassProgram pass;
    const ProgramTexts texts = passProgramTexts(fragmentPath, commonPath, declarations, limits);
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
