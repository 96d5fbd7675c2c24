#include "assets/ebr_format.h"

#include "gfx/ebr_writer.h"

#include <cstring>
#include <stdexcept>

namespace lamina::assets {

int32_t MeshPart::addVertex(float x, float y, float z, float u, float v) {
    vertices.push_back({x, y, z, u, v});
    return static_cast<int32_t>(vertices.size() - 1);
}

void MeshPart::addTriangle(int32_t a, int32_t b, int32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

namespace {

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    size_t remaining() const { return bytes_.size() - at_; }
    bool readInt(int32_t& value) {
        if (remaining() < 4) return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool readFloat(float& value) {
        int32_t bits;
        if (!readInt(bits)) return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    bool readText(std::string& text, size_t length) {
        if (remaining() < length) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += length;
        return true;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

}  // namespace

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
            if (index < 0 || static_cast<size_t>(index) >= part.vertices.size())
                throw std::invalid_argument("mesh part " + part.name + ": index out of range");
            out.indices.push_back(static_cast<uint32_t>(index));
        }
    }
    return Demo::encodeEbr(encoded);
}

std::optional<std::vector<MeshPart>> readEbr(const std::vector<uint8_t>& bytes) {
    Reader in(bytes);
    int32_t partCount;
    // The smallest part is 12 bytes of counts.
    if (!in.readInt(partCount) || partCount < 0 || static_cast<size_t>(partCount) > in.remaining() / 12)
        return std::nullopt;
    std::vector<MeshPart> parts(static_cast<size_t>(partCount));
    for (MeshPart& part : parts) {
        int32_t vertexCount, triangleCount, nameLength;
        if (!in.readInt(vertexCount) || !in.readInt(triangleCount) || !in.readInt(nameLength)) return std::nullopt;
        if (vertexCount < 0 || triangleCount < 0 || nameLength < 0 || nameLength > 100) return std::nullopt;
        if (!in.readText(part.name, static_cast<size_t>(nameLength))) return std::nullopt;
        if (static_cast<size_t>(vertexCount) > in.remaining() / 20) return std::nullopt;
        part.vertices.resize(static_cast<size_t>(vertexCount));
        for (MeshVertex& v : part.vertices)
            if (!in.readFloat(v.x) || !in.readFloat(v.y) || !in.readFloat(v.z) || !in.readFloat(v.u) ||
                !in.readFloat(v.v))
                return std::nullopt;
        if (static_cast<size_t>(triangleCount) > in.remaining() / 12) return std::nullopt;
        part.indices.resize(static_cast<size_t>(triangleCount) * 3);
        for (int32_t& index : part.indices)
            if (!in.readInt(index) || index < 0 || index >= vertexCount) return std::nullopt;
    }
    return parts;
}

}  // namespace lamina::assets
