// Any bytes as an .ebr file: the parser either builds parts whose indices are all in range or
// reports the damage and leaves none.
#include "gfx/ebr_mesh.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Demo::EbrMesh mesh;
    std::string error;
    const bool ok = mesh.parse(data, size, error);
    if (!ok && mesh.partCount != 0) std::abort();
    for (int32_t p = 0; p < mesh.partCount; ++p) {
        const Demo::EbrPart& part = *mesh.parts[p];
        for (int32_t i = 0; i < part.triangleCount * 3; ++i)
            if (part.indices[i] >= uint32_t(part.vertexCount)) std::abort();
    }
    mesh.recomputeNormals();
    return 0;
}
