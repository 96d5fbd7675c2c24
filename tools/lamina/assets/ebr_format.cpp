/*
 * Builds indexed triangle meshes and turns them into .ebr bytes. Generators add vertices, use the
 * returned indices to add triangles, and pass the finished parts to writeEbr, which validates them
 * before the engine's encoder runs.
 */
#include "assets/ebr_format.h"

#include "gfx/ebr_writer.h"

#include <stdexcept>

namespace lamina::assets {

// Returns the new vertex's index within this part, starting at 0.
int32_t MeshPart::addVertex(float x, float y, float z, float u, float v) {
    vertices.push_back({x, y, z, u, v});
    return static_cast<int32_t>(vertices.size() - 1);
}

// Indices are stored unchecked, so a triangle may name vertices added later; writeEbr checks them
// at the end.
void MeshPart::addTriangle(int32_t a, int32_t b, int32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

std::vector<uint8_t> writeEbr(const std::vector<MeshPart>& parts) {
    std::vector<Demo::EbrPartData> encoded(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
        const MeshPart& part = parts[p];
        if (part.name.size() > 100) throw std::invalid_argument("mesh part name longer than 100 bytes");
        if (part.indices.size() % 3 != 0) throw std::invalid_argument("mesh part with a partial triangle");
        Demo::EbrPartData& out = encoded[p];
        out.name = part.name;
        for (const MeshVertex& v : part.vertices) {
            out.positions.insert(out.positions.end(), {v.x, v.y, v.z});
            out.texCoords.insert(out.texCoords.end(), {v.u, v.v});
        }
        for (int32_t index : part.indices) {
            // With four vertices, indices 0 to 3 pass; -1 and 4 throw.
            if (index < 0 || static_cast<size_t>(index) >= part.vertices.size())
                throw std::invalid_argument("mesh part " + part.name + ": index out of range");
            out.indices.push_back(static_cast<uint32_t>(index));
        }
    }
    return Demo::encodeEbr(encoded);
}

}  // namespace lamina::assets
