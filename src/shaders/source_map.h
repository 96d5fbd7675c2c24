// Source numbers of an assembled shader text and the #line directives that carry them.
//
// An assembled text is several files (and built-in texts) one after another. Each run of
// lines is preceded by a GLSL "#line LINE SOURCE" directive so that the compiler numbers its
// lines as they are numbered in their own file; the map turns a (source, line) pair read from
// the compiler's log back into (path, line).
//
// Mesa (22.x) keeps the source number only in the preprocessor's messages; most compiler
// errors come out as source 0 whatever the directive said. So the source number is also
// encoded into the line number the directive sets: line L of source S is numbered
// (S + 1) * linesPerSource + L, and the map decodes that, trusting the reported source only
// for lines below linesPerSource. The visible cost: __LINE__ in a shader gives that number.
#pragma once

#include <string>
#include <vector>

namespace Demo {

struct SourceLocation {
    std::string path;  // empty when the source number is not in the map
    int line = 0;
};

class SourceMap {
public:
    // Bounds that keep every encoded line number below 2^31.
    static constexpr int maxSources = 256;
    static constexpr long long linesPerSource = 1LL << 21;  // a source has fewer lines

    // The number of path, which is added when it is new; -1 when maxSources are taken.
    int add(const std::string& path);
    int count() const { return int(paths_.size()); }
    // Empty for a number not in the map.
    const std::string& path(int source) const;

    // The #version line comes before any #line directive, so the compiler calls it line 1
    // of source 0; this says where it really is.
    void setVersionOrigin(int source, int line);

    // Where a compiler's (source, line) came from. An encoded line gives its own source; a
    // plain line 1 of source 0 is the version line; any other plain line is taken as is
    // (a shader's own #line directives give those).
    SourceLocation locate(long long source, long long line) const;

private:
    std::vector<std::string> paths_;
    int versionSource_ = -1;
    int versionLine_ = 0;
};

// The GLSL version number of a "#version ..." line: 450 for "#version 450 core", 300 for
// "#version 300 es"; 110, the language's default, for an empty line or one that names none.
int glslVersionOf(const std::string& versionLine);

// The directive (no newline) that makes the next line of a text compiled as GLSL `version`
// line `line` of `source`. Before GLSL 3.30 (and ES 3.00) "#line N" numbered the next line
// N + 1; from then on N.
std::string lineDirective(int source, int line, int version);

}  // namespace Demo
