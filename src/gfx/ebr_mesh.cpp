#include "gfx/ebr_mesh.h"

#include "base/byte_reader.h"
#include "base/file_reader.h"
#include "platform/gl_api.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Demo {
namespace {

constexpr int32_t maxNameLength = 100;
constexpr size_t maxFileBytes = size_t(1) << 30;
constexpr size_t partHeaderBytes = 12;
constexpr size_t vertexBytes = 20;
constexpr size_t triangleBytes = 12;

bool inRange(const EbrPart& part, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t n = uint32_t(part.vertexCount);
    return a < n && b < n && c < n;
}

}  // namespace

EbrPart::EbrPart(int32_t vertices, int32_t triangles)
    : vertexCount(vertices), triangleCount(triangles) {
    positions = new float[size_t(vertices) * 3]();
    normals = new float[size_t(vertices) * 3]();
    texCoords = new float[size_t(vertices) * 2]();
    indices = new uint32_t[size_t(triangles) * 3]();
}

EbrPart::~EbrPart() {
    delete[] positions;
    delete[] normals;
    delete[] texCoords;
    delete[] indices;
}

void EbrPart::computeNormals() {
    std::fill(normals, normals + size_t(vertexCount) * 3, 0.0f);
    for (int32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* tri = indices + size_t(t) * 3;
        if (!inRange(*this, tri[0], tri[1], tri[2])) continue;
        const float* p0 = positions + size_t(tri[0]) * 3;
        const float* p1 = positions + size_t(tri[1]) * 3;
        const float* p2 = positions + size_t(tri[2]) * 3;
        const float ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
        const float bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
        const float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        for (int k = 0; k < 3; ++k) {
            float* normal = normals + size_t(tri[k]) * 3;
            normal[0] += n[0];
            normal[1] += n[1];
            normal[2] += n[2];
        }
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        float* normal = normals + size_t(v) * 3;
        const float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0f) || !std::isfinite(length)) continue;
        const float scale = 1.0f / length;
        normal[0] *= scale;
        normal[1] *= scale;
        normal[2] *= scale;
    }
}

void EbrPart::drawPart() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_FLOAT, 0, normals);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawElements(GL_TRIANGLES, 3 * triangleCount, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

EbrMesh::EbrMesh(const char* path) {
    if (!path) path = "";
    std::vector<unsigned char> bytes;
    const FileRead read = readFileBytes(path, bytes, maxFileBytes);
    if (read == FileRead::CannotOpen) {
        platform::showMessage("Error: .ebr file not found", path, false);
        return;
    }
    std::string error = read == FileRead::NotRegularFile ? "not a regular file" : "file is too large";
    if (read != FileRead::Ok || !parse(bytes.data(), bytes.size(), error)) {
        const std::string text = "Error: .ebr file is damaged (" + error + ")";
        platform::showMessage(text.c_str(), path, false);
    }
}

EbrMesh::~EbrMesh() { clear(); }

void EbrMesh::clear() {
    for (int32_t i = 0; i < partCount; ++i) delete parts[i];
    delete[] parts;
    parts = nullptr;
    partCount = 0;
}

// Every count is checked against the bytes left before anything is sized from it, so no
// file can make the loader read past its end or allocate more than the file could describe.
bool EbrMesh::parse(const unsigned char* data, size_t size, std::string& error,
                    std::vector<std::string>* names) {
    clear();
    if (names) names->clear();
    ByteReader in(data, data ? size : 0);
    auto fail = [&](const char* reason) {
        clear();
        if (names) names->clear();
        error = reason;
        return false;
    };
    if (in.remaining() < 4) return fail("no part count");
    const int32_t count = in.readInt32();
    if (count < 0) return fail("negative part count");
    if (size_t(count) > in.remaining() / partHeaderBytes) return fail("truncated");
    parts = new EbrPart*[size_t(count) ? size_t(count) : 1]();
    for (int32_t p = 0; p < count; ++p) {
        if (in.remaining() < partHeaderBytes) return fail("truncated");
        const int32_t vertices = in.readInt32();
        const int32_t triangles = in.readInt32();
        const int32_t nameLength = in.readInt32();
        if (vertices < 0 || triangles < 0) return fail("negative count");
        if (nameLength < 0 || nameLength > maxNameLength) return fail("part name too long");
        if (size_t(nameLength) > in.remaining()) return fail("truncated");
        if (names) names->emplace_back(reinterpret_cast<const char*>(in.current()), nameLength);
        in.skip(size_t(nameLength));
        if (size_t(vertices) > in.remaining() / vertexBytes) return fail("truncated");
        if (size_t(triangles) > (in.remaining() - size_t(vertices) * vertexBytes) / triangleBytes)
            return fail("truncated");

        EbrPart* part = new EbrPart(vertices, triangles);
        parts[p] = part;
        partCount = p + 1;
        for (int32_t v = 0; v < vertices; ++v) {
            for (int k = 0; k < 3; ++k) part->positions[size_t(v) * 3 + k] = in.readFloat();
            for (int k = 0; k < 2; ++k) part->texCoords[size_t(v) * 2 + k] = in.readFloat();
        }
        for (size_t i = 0; i < size_t(triangles) * 3; ++i) {
            part->indices[i] = in.readUint32();
            if (part->indices[i] >= uint32_t(vertices)) return fail("vertex index out of range");
        }
        part->computeNormals();
    }
    return true;
}

void EbrMesh::draw() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (int32_t i = 0; i < partCount; ++i) {
        const EbrPart& part = *parts[i];
        glVertexPointer(3, GL_FLOAT, 0, part.positions);
        glNormalPointer(GL_FLOAT, 0, part.normals);
        glTexCoordPointer(2, GL_FLOAT, 0, part.texCoords);
        glDrawElements(GL_TRIANGLES, 3 * part.triangleCount, GL_UNSIGNED_INT, part.indices);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void EbrMesh::drawImmediate() {
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < partCount; ++i) {
        const EbrPart& part = *parts[i];
        for (int32_t t = 0; t < part.triangleCount; ++t) {
            const uint32_t* tri = part.indices + size_t(t) * 3;
            if (!inRange(part, tri[0], tri[1], tri[2])) continue;
            glNormal3fv(part.normals + size_t(tri[0]) * 3);
            glVertex3fv(part.positions + size_t(tri[0]) * 3);
            glVertex3fv(part.positions + size_t(tri[1]) * 3);
            glVertex3fv(part.positions + size_t(tri[2]) * 3);
        }
    }
    glEnd();
}

void EbrMesh::recomputeNormals() {
    for (int32_t i = 0; i < partCount; ++i) parts[i]->computeNormals();
}

}  // namespace Demo
