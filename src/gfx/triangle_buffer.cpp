/*
 * Turns triangles into two static GL buffer objects and draws them with one indexed call. Mesh
 * parts are first flattened into parallel normal and position arrays with shared vertices merged;
 * these pass through the same build step a caller can use directly. That step drops unusable
 * triangles, interleaves the rest and uploads them, and drawing relies on its range check. An
 * index count of zero marks the empty state, in which drawing does nothing.
 */
#include "gfx/triangle_buffer.h"

#include "gfx/ebr_mesh.h"
#include "gfx/gl_names.h"
#include "platform/gl_api.h"

#include <algorithm>
#include <unordered_map>

namespace Demo {

TriangleBuffer::~TriangleBuffer() { release(); }

void TriangleBuffer::release() {
    deleteGLName(GLNameKind::Buffer, vertexBuffer_, glContext_);
    deleteGLName(GLNameKind::Buffer, indexBuffer_, glContext_);
    vertexBuffer_ = indexBuffer_ = 0;
    indexCount_ = 0;
    vertexCount_ = 0;
    glContext_ = nullptr;
}

void TriangleBuffer::buildFlatNormals(const EbrMesh& mesh) {
    std::vector<float> normals, positions;
    std::vector<uint32_t> indices;
    // A vertex is one (part, position, normal source) triple.
    std::unordered_map<uint64_t, uint32_t> seen;
    for (int32_t p = 0; p < mesh.partCount; ++p) {
        const EbrPart& part = *mesh.parts[p];
        // Indices are local to a part, so the same key in the next part means another vertex.
        seen.clear();
        const uint32_t n = uint32_t(part.vertexCount);
        for (int32_t t = 0; t < part.triangleCount; ++t) {
            const uint32_t* tri = part.indices + size_t(t) * 3;
            if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
            for (int k = 0; k < 3; ++k) {
                // Corner in the high half, first vertex (the normal's source) in the low half.
                // Triangles (5,6,7) and (5,7,8) share keys for 5 and 7 and store four vertices;
                // (6,7,8) takes its normal from 6 and adds three more.
                const uint64_t key = uint64_t(tri[k]) << 32 | tri[0];
                auto found = seen.find(key);
                if (found == seen.end()) {
                    const uint32_t index = uint32_t(positions.size() / 3);
                    found = seen.emplace(key, index).first;
                    const float* normal = part.normals + size_t(tri[0]) * 3;
                    const float* position = part.positions + size_t(tri[k]) * 3;
                    normals.insert(normals.end(), normal, normal + 3);
                    positions.insert(positions.end(), position, position + 3);
                }
                indices.push_back(found->second);
            }
        }
    }
    build(normals, positions, indices);
}

void TriangleBuffer::build(const std::vector<float>& normals, const std::vector<float>& positions,
                           const std::vector<uint32_t>& indices) {
    release();
    // The shorter array decides; a surplus or incomplete vertex is ignored.
    const size_t vertices = std::min(normals.size(), positions.size()) / 3;
    std::vector<float> interleaved(vertices * 6);
    for (size_t v = 0; v < vertices; ++v) {
        for (int k = 0; k < 3; ++k) {
            interleaved[6 * v + k] = normals[3 * v + k];
            interleaved[6 * v + 3 + k] = positions[3 * v + k];
        }
    }
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    // Stops before an incomplete last triangle: 7 indices give two triangles and the seventh is
    // dropped.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] >= vertices || indices[i + 1] >= vertices || indices[i + 2] >= vertices)
            continue;
        kept.insert(kept.end(), indices.begin() + long(i), indices.begin() + long(i) + 3);
    }
    // Leaves the buffer empty after the release above; kept.back() below needs at least one index.
    if (kept.empty()) return;

    glContext_ = currentGLContext();
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    vertexBuffer_ = names[0];
    indexBuffer_ = names[1];
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(kept.size() * sizeof(uint32_t)), kept.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    indexCount_ = int32_t(kept.size());
    vertexCount_ = uint32_t(vertices);
    // Taken from the filtered indices, so a dropped final triangle does not count.
    const float* last = &interleaved[6 * size_t(kept.back())];
    for (int k = 0; k < 3; ++k) lastNormal_[k] = last[k];
}

void TriangleBuffer::draw() const {
    if (indexCount_ == 0) return;
    constexpr GLsizei stride = 6 * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, stride, nullptr);
    // With a buffer bound the pointer is a byte offset: positions start 12 bytes into each 24-byte
    // vertex.
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glDrawRangeElements(GL_TRIANGLES, 0, vertexCount_ - 1, indexCount_, GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Drawing from a normal array leaves the current normal undefined, so it is set explicitly.
    glNormal3fv(lastNormal_);
}

}  // namespace Demo
