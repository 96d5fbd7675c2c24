// Static geometry from .ebr files, with smooth normals computed on load.
//
// An .ebr file is little-endian with no header: partCount, then per part vertexCount,
// triangleCount, nameLength (at most 100) and the name's bytes, vertexCount records of
// x, y, z, u, v (floats), and triangleCount records of three 0-based vertex indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

class EbrPart {
public:
    EbrPart(int32_t vertices, int32_t triangles);  // arrays sized, positions and uvs zero
    ~EbrPart();
    EbrPart(const EbrPart&) = delete;
    EbrPart& operator=(const EbrPart&) = delete;

    // Smooth normals from the current positions: each triangle's unnormalised cross product
    // (p1 - p0) x (p2 - p0), so larger triangles weigh more, summed at its three vertices and
    // then normalised. A vertex whose sum is zero (used by no triangle, or only by degenerate
    // ones) keeps (0, 0, 0). Works in place, without allocating, so a scene can deform the
    // positions and call it every frame.
    void computeNormals();
    // This part with client vertex arrays (positions, normals, texture coordinates).
    void drawPart();

    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    float* positions = nullptr;   // 3 per vertex
    float* normals = nullptr;     // 3 per vertex
    float* texCoords = nullptr;   // 2 per vertex
    uint32_t* indices = nullptr;  // 3 per triangle, each below vertexCount
};

class EbrMesh {
public:
    // Loads the file. A missing file shows "Error: .ebr file not found" titled with the
    // path; a damaged one (counts that the bytes cannot hold, a long name, an index out of
    // range) shows what is wrong, also titled with the path. Either way the mesh has no parts.
    explicit EbrMesh(const char* path);
    EbrMesh() = default;  // no parts
    ~EbrMesh();
    EbrMesh(const EbrMesh&) = delete;
    EbrMesh& operator=(const EbrMesh&) = delete;

    // Replaces the parts with those in the bytes of an .ebr file. False with a reason when
    // the bytes are damaged; the mesh then has no parts. Needs no GL. The player ignores part
    // names; names, when given, receives them for the tools.
    bool parse(const unsigned char* data, size_t size, std::string& error,
               std::vector<std::string>* names = nullptr);

    // All parts with vertex arrays, in part order; the texture coordinates feed the client
    // active texture unit.
    void draw();
    // All parts in one GL_TRIANGLES block with one normal per triangle (that of its first
    // vertex) and no texture coordinates.
    void drawImmediate();
    void recomputeNormals();

    int32_t partCount = 0;
    EbrPart** parts = nullptr;

private:
    void clear();
};

}  // namespace Demo
