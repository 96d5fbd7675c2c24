// The generators' meshes and their .ebr bytes (the layout is described in gfx/ebr_mesh.h; the
// engine's writer encodes them and the engine's parser reads them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lamina::assets {

struct MeshVertex {
    float x, y, z;
    float u, v;
};

struct MeshPart {
    std::string name;  // at most 100 bytes
    std::vector<MeshVertex> vertices;
    std::vector<int32_t> indices;  // three per triangle, counter-clockwise seen from the front

    int32_t addVertex(float x, float y, float z, float u, float v);
    void addTriangle(int32_t a, int32_t b, int32_t c);
};

// Throws std::invalid_argument for a name longer than 100 bytes, a partial triangle or an
// index out of range.
std::vector<uint8_t> writeEbr(const std::vector<MeshPart>& parts);

}  // namespace lamina::assets
