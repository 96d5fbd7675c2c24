#include "shaders/shader_problem.h"

#include "base/file_problem.h"

namespace Demo {

namespace {

std::string place(const ShaderProblem& problem) {
    return problem.line > 0 ? problem.path + ":" + std::to_string(problem.line) : problem.path;
}

}  // namespace

std::string ShaderProblem::text() const { return place(*this) + ": " + message; }

void reportShaderProblems(const std::vector<ShaderProblem>& problems) {
    for (const ShaderProblem& problem : problems) reportFileProblem(place(problem), problem.message);
}

}  // namespace Demo
