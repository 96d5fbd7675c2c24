#include "shaders/full_screen_triangle.h"

#include "platform/gl_api.h"

namespace Demo {

const char* const fullScreenVertexName = "(full-screen vertex shader)";

namespace {

// Vertex 0, 1, 2 at corner (0,0), (4,0), (0,4) of a square twice the viewport's size; half
// of each corner is its texture coordinate, so the viewport spans 0 to 1.
const char* const vertexBody =
    "out vec2 out_texcoord;\n"
    "void main() {\n"
    "    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));\n"
    "    out_texcoord = corner * 0.5;\n"
    "    gl_Position = vec4(corner - 1.0, 0.0, 1.0);\n"
    "}\n";

}  // namespace

// ES 1.00 is 100; every ES version with gl_VertexID is 300 or more.
bool fullScreenVersionSupported(int glslVersion) { return glslVersion >= 130; }

ShaderSource fullScreenVertexSource(const ShaderSource& fragment) {
    ShaderSource source;
    const int vertex = source.sources.add(fullScreenVertexName);
    if (!fullScreenVersionSupported(fragment.version())) {
        source.problems.push_back({fullScreenVertexName, 0,
                                   "needs #version 130 or later (or 300 es)"});
        return source;
    }
    source.versionLine = fragment.versionLine;
    // Line 1 of source 0 is the fragment's version line, wherever it came from.
    const SourceLocation version = fragment.sources.locate(0, 1);
    source.sources.setVersionOrigin(source.sources.add(version.path), version.line);
    source.pieces.push_back({vertex, 2, vertexBody});
    return source;
}

void drawFullScreenTriangle() { glDrawArrays(GL_TRIANGLES, 0, 3); }

}  // namespace Demo
