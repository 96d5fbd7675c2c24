// Static lit triangles held in GL buffer objects and drawn with one indexed call: each vertex
// a normal and a position (three floats each), triangles as three vertex indices.
//
// Built once from a mesh or a stream of triangles; the GL then reads the same floats every
// frame without the program sending them again. A vertex that several triangles share with
// the same normal is stored once. Owns its buffer names (gl_names.h), so not copyable.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

namespace Demo {

class EbrMesh;

class TriangleBuffer {
public:
    TriangleBuffer() = default;
    ~TriangleBuffer();
    TriangleBuffer(const TriangleBuffer&) = delete;
    TriangleBuffer& operator=(const TriangleBuffer&) = delete;

    // The triangles EbrMesh::drawImmediate sends, in its order: every part's triangles with
    // the normal of each triangle's first vertex at all three of its vertices. Needs a current
    // GL context; replaces what the buffer held.
    void buildFlatNormals(const EbrMesh& mesh);
    // Triangles from parallel arrays: vertex i has normals[3i..3i+2] and positions[3i..3i+2];
    // every three entries of `indices` are one triangle. Needs a current GL context.
    void build(const std::vector<float>& normals, const std::vector<float>& positions,
               const std::vector<uint32_t>& indices);

    // GL_TRIANGLES with normals and positions from the buffers; colour and texture
    // coordinates are the current ones. Leaves no buffer bound, the vertex and normal arrays
    // disabled, and the current normal that of the last vertex drawn, as immediate mode would.
    void draw() const;

    int triangleCount() const { return int(indexCount_ / 3); }

private:
    void release();

    unsigned int vertexBuffer_ = 0;  // normal then position, six floats per vertex
    unsigned int indexBuffer_ = 0;   // 32-bit indices
    int32_t indexCount_ = 0;
    uint32_t vertexCount_ = 0;
    float lastNormal_[3] = {0.0f, 0.0f, 0.0f};
    platform::GLContext glContext_ = nullptr;
};

}  // namespace Demo
