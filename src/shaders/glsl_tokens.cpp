#include "shaders/glsl_tokens.h"

#include <cctype>

namespace Demo {

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<std::string_view> glslTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    const size_t n = text.size();
    bool lineStart = true;  // only blanks since the last newline
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '/' && next == '/') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && next == '*') {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string_view::npos ? n : close + 2;
        } else if (c == '#' && lineStart) {
            // To the end of the line, and of the next while the line ends in a backslash.
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') ++i;
                else if (text[i] == '\\' && i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n')
                    i += 2;
                ++i;
            }
        } else if (c == '"') {
            ++i;
            while (i < n && text[i] != '"' && text[i] != '\n') ++i;
            if (i < n && text[i] == '"') ++i;
            lineStart = false;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
            const size_t start = i;
            while (i < n && (isWordChar(text[i]) || text[i] == '.')) ++i;
            tokens.push_back(text.substr(start, i - start));
            lineStart = false;
        } else if (isWordChar(c)) {
            const size_t start = i;
            while (i < n && isWordChar(text[i])) ++i;
            tokens.push_back(text.substr(start, i - start));
            lineStart = false;
        } else {
            tokens.push_back(text.substr(i, 1));
            ++i;
            lineStart = false;
        }
    }
    return tokens;
}

bool declaresUniform(const std::vector<std::string_view>& tokens, std::string_view name) {
    int depth = 0;
    bool inUniform = false;
    for (std::string_view token : tokens) {
        if (token == "{") ++depth;
        if (token == "}") --depth;
        if (depth == 0 && token == "uniform") inUniform = true;
        if (token == ";") inUniform = false;
        if (inUniform && token == name) return true;
    }
    return false;
}

}  // namespace Demo
