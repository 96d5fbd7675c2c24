#include "shaders/source_form.h"

#include "shaders/glsl_tokens.h"

#include <algorithm>
#include <vector>

namespace Demo {

namespace {

using Tokens = std::vector<std::string_view>;

bool holds(const Tokens& tokens, std::string_view word) {
    return std::find(tokens.begin(), tokens.end(), word) != tokens.end();
}

bool isMainImageHeader(const std::vector<Tokens>& params) {
    return params.size() == 2 && holds(params[0], "out") && holds(params[0], "vec4") &&
           holds(params[1], "vec2") && !holds(params[1], "out") && !holds(params[1], "inout");
}

bool isMainHeader(const std::vector<Tokens>& params) {
    return params.empty() || (params.size() == 1 && params[0] == Tokens{"void"});
}

}  // namespace

SourceForm detectSourceForm(std::string_view text) {
    const Tokens tokens = glslTokens(text);
    bool hasMain = false;
    bool hasMainImage = false;
    int depth = 0;  // of braces
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "{") ++depth;
        if (tokens[i] == "}") depth = std::max(0, depth - 1);
        const bool header = depth == 0 && tokens[i] == "void" && i + 2 < tokens.size() &&
                            tokens[i + 2] == "(" &&
                            (tokens[i + 1] == "main" || tokens[i + 1] == "mainImage");
        if (!header) continue;
        // The parameters, split at the commas between the parentheses.
        std::vector<Tokens> params;
        Tokens param;
        size_t j = i + 3;
        int parens = 1;
        for (; j < tokens.size(); ++j) {
            if (tokens[j] == "(") ++parens;
            if (tokens[j] == ")" && --parens == 0) break;
            if (tokens[j] == "," && parens == 1) {
                params.push_back(param);
                param.clear();
            } else {
                param.push_back(tokens[j]);
            }
        }
        if (!param.empty()) params.push_back(param);
        const bool definition = j + 1 < tokens.size() && tokens[j + 1] == "{";
        if (definition && tokens[i + 1] == "main") hasMain = hasMain || isMainHeader(params);
        if (definition && tokens[i + 1] == "mainImage")
            hasMainImage = hasMainImage || isMainImageHeader(params);
        i = j;
    }
    if (hasMain) return SourceForm::Plain;
    return hasMainImage ? SourceForm::Shadertoy : SourceForm::Unknown;
}

}  // namespace Demo
