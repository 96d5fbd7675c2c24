#include "shaders/uniform_declarations.h"

#include "shaders/glsl_tokens.h"

#include <string_view>

namespace Demo {

const char* const declaredUniformsName = "(declared uniforms)";

namespace {

// Whether a line may stand before the declarations: blank, a // comment or an #extension.
bool leadsDeclarations(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return true;
    line.remove_prefix(first);
    if (line.compare(0, 2, "//") == 0) return true;
    if (line.empty() || line[0] != '#') return false;
    line.remove_prefix(1);
    const size_t word = line.find_first_not_of(" \t");
    return word != std::string_view::npos && line.compare(word, 9, "extension") == 0;
}

// The bytes of the leading lines of text that leadsDeclarations, and how many lines they are.
size_t leadingBytes(const std::string& text, int& lines) {
    size_t at = 0;
    lines = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);  // every piece's line ends with '\n'
        if (end == std::string::npos || !leadsDeclarations({text.data() + at, end - at})) break;
        at = end + 1;
        ++lines;
    }
    return at;
}

}  // namespace

ShaderSource declareUniforms(const ShaderSource& source,
                             const std::vector<UniformDeclaration>& declarations) {
    if (!source.ok() || declarations.empty()) return source;
    std::string all;
    for (const SourcePiece& piece : source.pieces) all += piece.text;
    const std::vector<std::string_view> tokens = glslTokens(all);
    std::string text;
    for (const UniformDeclaration& d : declarations)
        if (!declaresUniform(tokens, d.name)) text += "uniform " + d.type + " " + d.name + ";\n";
    if (text.empty()) return source;

    ShaderSource out = source;
    const int added = out.sources.add(declaredUniformsName);
    if (added < 0) {
        out.pieces.clear();
        out.problems.push_back({source.sources.path(0), 0,
                                "too many files to add the declared uniforms"});
        return out;
    }
    size_t at = 0;
    if (!out.pieces.empty() && out.pieces[0].source == 0) {
        SourcePiece& head = out.pieces[0];
        int lines = 0;
        const size_t bytes = leadingBytes(head.text, lines);
        if (bytes == head.text.size()) {
            at = 1;
        } else if (bytes > 0) {
            SourcePiece rest{head.source, head.firstLine + lines, head.text.substr(bytes)};
            head.text.resize(bytes);
            out.pieces.insert(out.pieces.begin() + 1, std::move(rest));
            at = 1;
        }
    }
    out.pieces.insert(out.pieces.begin() + long(at), SourcePiece{added, 1, std::move(text)});
    return out;
}

}  // namespace Demo
