// Writing .ebr mesh files (the tools and the tests; the player only reads them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

struct EbrPartData {
    std::string name;                // at most 100 bytes are written
    std::vector<float> positions;    // x, y, z per vertex
    std::vector<float> texCoords;    // u, v per vertex; missing ones are written as 0
    std::vector<uint32_t> indices;   // three per triangle
};

// The file's bytes for these parts.
std::vector<unsigned char> encodeEbr(const std::vector<EbrPartData>& parts);
// Writes the file; false when it cannot be written.
bool writeEbr(const char* path, const std::vector<EbrPartData>& parts);

}  // namespace Demo
