// The .ebr mesh file: little-endian, no magic. partCount, then per part vertexCount,
// triangleCount, nameLength, name bytes, vertexCount x (x y z u v) floats, triangleCount x 3
// int32 indices.
#pragma once

#include <cstdint>
#include <optional>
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

std::vector<uint8_t> writeEbr(const std::vector<MeshPart>& parts);

// Reads a whole file; nothing when a count, a name length or an index does not fit the bytes.
std::optional<std::vector<MeshPart>> readEbr(const std::vector<uint8_t>& bytes);

}  // namespace lamina::assets
