// A GL compile or link log turned into problems placed in the files a user wrote.
#pragma once

#include "shaders/shader_problem.h"
#include "shaders/source_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace Demo {

// One problem per non-blank line of the log. Mesa places a message as
// "SOURCE:LINE(COLUMN): what", e.g. "0:12(5): error: `foo' undeclared" or
// "3:6(1): preprocessor error: #error boom"; such a line becomes (path, line, "what") through
// the map, the column dropped. Any other line (a link log's "error: ...") and one whose
// source the map does not hold is kept whole and placed in unplacedPath with no line.
// After maxProblems lines, one last problem says how many more there were.
std::vector<ShaderProblem> translateInfoLog(std::string_view log, const SourceMap& map,
                                            const std::string& unplacedPath,
                                            size_t maxProblems = 100);

}  // namespace Demo
