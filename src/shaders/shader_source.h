// A GLSL file read with its #include lines expanded, ready to be compiled and to have the
// compiler's messages mapped back to the files.
//
// `#include "FILE"` is a line of its own; FILE is relative to the folder of the file that
// includes it (an absolute path is taken as is). The expansion is textual and runs before the
// GLSL preprocessor: an include inside #if 0 is still read, and a file included twice is
// expanded twice (guard it with #ifndef as in C). Includes in // and /* */ comments are not.
// Only the top file may have a #version line; it stays first in the text. A UTF-8 byte order
// mark at the start of any file is dropped.
#pragma once

#include "shaders/shader_problem.h"
#include "shaders/source_map.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Demo {

// Bounds on what one load reads.
struct ShaderSourceLimits {
    size_t maxFileBytes = size_t(1) << 20;   // each file
    size_t maxTotalBytes = size_t(4) << 20;  // every file read, a repeated include each time
    int maxIncludeDepth = 16;                // the top file is depth 0
};

// Consecutive lines of one source, starting at its 1-based line firstLine; each line ends
// with '\n'.
struct SourcePiece {
    int source = 0;
    int firstLine = 1;
    std::string text;
};

struct ShaderSource {
    std::string versionLine;  // as written, no newline; empty when the top file has none
    int versionLineNumber = 0;  // its line in the top file; 0 without one
    SourceMap sources;        // the top file is source 0
    std::vector<SourcePiece> pieces;  // everything after the version line, in order
    std::vector<ShaderProblem> problems;  // why the text is unusable; empty when it is fine

    bool ok() const { return problems.empty(); }
    // The GLSL version the version line asks for (110 without one).
    int version() const { return glslVersionOf(versionLine); }
    // The pieces, each after its #line directive, for a compile as GLSL glslVersion.
    std::string body(int glslVersion) const;
    // versionLine and body(version()): the text as written, ready to compile.
    std::string text() const;
};

// Reads the file at path and everything it includes. Any problem (a file that cannot be
// read or is too large, a NUL byte, a cycle, includes nested deeper than the limit, a
// #version in an included file, a malformed #include, an /* comment left open across an
// include's edge) stops the load: the result then has no pieces and one problem, placed at
// the including file and line where there is one.
// Main thread only: each file read is told to the file-open observer (file_reader.h).
ShaderSource loadShaderSource(const std::string& path, const ShaderSourceLimits& limits = {});

}  // namespace Demo
