/*
 * Serialises mesh parts into the byte layout that EbrMesh::parse reads, building the whole file in
 * memory before writeEbr puts it on disk.
 */
#include "gfx/ebr_writer.h"

#include <cstdio>
#include <cstring>

namespace Demo {
namespace {

void putUint32(std::vector<unsigned char>& out, uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back((unsigned char)(v >> shift));
}

void putFloat(std::vector<unsigned char>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    putUint32(out, v);
}

}  // namespace

std::vector<unsigned char> encodeEbr(const std::vector<EbrPartData>& parts) {
    std::vector<unsigned char> out;
    putUint32(out, uint32_t(parts.size()));
    for (const EbrPartData& part : parts) {
        // Integer division drops leftovers: 7 floats make 2 vertices.
        const size_t vertices = part.positions.size() / 3;
        const size_t triangles = part.indices.size() / 3;
        // The cap equals the longest name parse accepts.
        const size_t nameLength = part.name.size() < 100 ? part.name.size() : 100;
        putUint32(out, uint32_t(vertices));
        putUint32(out, uint32_t(triangles));
        putUint32(out, uint32_t(nameLength));
        out.insert(out.end(), part.name.begin(), part.name.begin() + nameLength);
        for (size_t v = 0; v < vertices; ++v) {
            for (size_t k = 0; k < 3; ++k) putFloat(out, part.positions[v * 3 + k]);
            for (size_t k = 0; k < 2; ++k) {
                const size_t i = v * 2 + k;
                putFloat(out, i < part.texCoords.size() ? part.texCoords[i] : 0.0f);
            }
        }
        // Indices are written as given; parse rejects a file with one at or above its part's
        // vertex count.
        for (size_t i = 0; i < triangles * 3; ++i) putUint32(out, part.indices[i]);
    }
    return out;
}

bool writeEbr(const char* path, const std::vector<EbrPartData>& parts) {
    const std::vector<unsigned char> bytes = encodeEbr(parts);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and a failed final flush
    // is reported too.
    return std::fclose(file) == 0 && written;
}

}  // namespace Demo
