// What went wrong with a shader, placed in the file a user wrote.
#pragma once

#include <string>
#include <vector>

namespace Demo {

struct ShaderProblem {
    std::string path;  // the file as the loader was given it, or a built-in text's name
    int line = 0;      // 1-based; 0 when the problem belongs to no one line
    std::string message;

    // "path:line: message", or "path: message" when there is no line.
    std::string text() const;
};

// Writes each problem as its text() on one stderr line through reportFileProblem, with
// "path:line" as the path, so a tool's file-problem observer sees shader errors too.
// Main thread only.
void reportShaderProblems(const std::vector<ShaderProblem>& problems);

// The box an effect whose GLSL does not build shows, after its problems are reported: the
// title says what failed, the text which files and what the effect does now.
extern const char* const shaderBuildFailedTitle;
void reportShaderBuildFailure(const std::string& files);

}  // namespace Demo
