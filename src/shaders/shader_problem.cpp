#include "shaders/shader_problem.h"

#include "base/file_problem.h"
#include "platform/platform.h"

namespace Demo {

namespace {

std::string place(const ShaderProblem& problem) {
    return problem.line > 0 ? problem.path + ":" + std::to_string(problem.line) : problem.path;
}

}  // namespace

std::string ShaderProblem::text() const { return place(*this) + ": " + message; }

const char* const shaderBuildFailedTitle = "Shader build failed";

void reportShaderBuildFailure(const std::string& files) {
    const std::string text = files + " did not compile or link (the lines before say why); the effect draws nothing";
    platform::showMessage(text.c_str(), shaderBuildFailedTitle, false);
}

void reportShaderProblems(const std::vector<ShaderProblem>& problems) {
    for (const ShaderProblem& problem : problems) reportFileProblem(place(problem), problem.message);
}

}  // namespace Demo
