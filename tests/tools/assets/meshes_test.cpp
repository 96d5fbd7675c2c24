// The .ebr files: they read back exactly as built, their triangles face the way their scenes
// look at them, and they fit the scenes' cameras.
#include "asset_bytes.h"

#include "assets/ebr_format.h"
#include "assets/meshes.h"

#include "gfx/ebr_mesh.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

namespace {

using namespace lamina::assets;

struct P {
    double x, y, z;
};
P sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P crossP(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dotP(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P at(const MeshPart& part, int32_t i) {
    const MeshVertex& v = part.vertices[static_cast<size_t>(i)];
    return {v.x, v.y, v.z};
}

// The parts as the player's parser reads them (it needs no GL); nothing when it rejects the
// bytes.
std::optional<Mesh> parseEbr(const std::vector<uint8_t>& bytes) {
    Demo::EbrMesh mesh;
    std::string error;
    std::vector<std::string> names;
    if (!mesh.parse(bytes.data(), bytes.size(), error, &names)) return std::nullopt;
    Mesh parts(static_cast<size_t>(mesh.partCount));
    for (size_t p = 0; p < parts.size(); ++p) {
        const Demo::EbrPart& read = *mesh.parts[p];
        MeshPart& part = parts[p];
        part.name = names[p];
        for (int32_t v = 0; v < read.vertexCount; ++v) {
            const float* position = read.positions + 3 * v;
            const float* uv = read.texCoords + 2 * v;
            part.addVertex(position[0], position[1], position[2], uv[0], uv[1]);
        }
        for (int32_t i = 0; i < 3 * read.triangleCount; ++i) part.indices.push_back(static_cast<int32_t>(read.indices[i]));
    }
    return parts;
}

std::vector<MeshPart> readAsset(const std::string& path) {
    const std::optional<std::vector<MeshPart>> parts = parseEbr(assettest::assetBytes(path));
    EXPECT_TRUE(parts.has_value()) << path;
    return parts.value_or(std::vector<MeshPart>{});
}

// Share of triangles whose counter-clockwise normal points along `wanted(centroid)`.
double facingShare(const std::vector<MeshPart>& parts, const std::function<P(P)>& wanted) {
    size_t good = 0, total = 0;
    for (const MeshPart& part : parts)
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            const P a = at(part, part.indices[t]), b = at(part, part.indices[t + 1]), c = at(part, part.indices[t + 2]);
            const P n = crossP(sub(b, a), sub(c, a));
            const P centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
            ++total;
            if (dotP(n, wanted(centroid)) > 0) ++good;
        }
    return total ? static_cast<double>(good) / total : 0.0;
}

// Volume enclosed by closed parts: positive when their triangles face outwards.
double signedVolume(const std::vector<MeshPart>& parts) {
    double v = 0;
    for (const MeshPart& part : parts)
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3)
            v += dotP(at(part, part.indices[t]), crossP(at(part, part.indices[t + 1]), at(part, part.indices[t + 2]))) / 6;
    return v;
}

TEST(EbrFormat, WritesTheDocumentedLayout) {
    MeshPart part;
    part.name = "ab";
    part.addVertex(1, 2, 3, 0.5f, 0.25f);
    part.addVertex(4, 5, 6, 0, 1);
    part.addVertex(7, 8, 9, 1, 0);
    part.addTriangle(0, 1, 2);
    const std::vector<uint8_t> bytes = writeEbr({part});
    ASSERT_EQ(bytes.size(), 4u + 12 + 2 + 3 * 20 + 12);
    auto int32At = [&](size_t o) {
        int32_t v;
        std::memcpy(&v, bytes.data() + o, 4);
        return v;
    };
    auto floatAt = [&](size_t o) {
        float v;
        std::memcpy(&v, bytes.data() + o, 4);
        return v;
    };
    EXPECT_EQ(int32At(0), 1);   // parts
    EXPECT_EQ(int32At(4), 3);   // vertices
    EXPECT_EQ(int32At(8), 1);   // triangles
    EXPECT_EQ(int32At(12), 2);  // name length
    EXPECT_EQ(bytes[16], 'a');
    EXPECT_EQ(floatAt(18), 1.0f);    // x of vertex 0
    EXPECT_EQ(floatAt(30), 0.5f);    // u of vertex 0, right after its position
    EXPECT_EQ(floatAt(38), 4.0f);    // x of vertex 1
    EXPECT_EQ(int32At(78), 0);
    EXPECT_EQ(int32At(86), 2);
}

TEST(EbrFormat, RejectsTruncatedAndOutOfRangeFiles) {
    MeshPart part;
    part.name = "t";
    for (int i = 0; i < 3; ++i) part.addVertex(static_cast<float>(i), 0, 0, 0, 0);
    part.addTriangle(0, 1, 2);
    std::vector<uint8_t> bytes = writeEbr({part});
    ASSERT_TRUE(parseEbr(bytes).has_value());
    for (size_t cut : {size_t{0}, size_t{3}, size_t{10}, bytes.size() - 1})
        EXPECT_FALSE(parseEbr(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))).has_value()) << cut;
    std::vector<uint8_t> badIndex = bytes;
    badIndex[badIndex.size() - 4] = 3;  // last index = vertex count
    EXPECT_FALSE(parseEbr(badIndex).has_value());
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[4] = 0xFF, hugeCount[5] = 0xFF, hugeCount[6] = 0xFF, hugeCount[7] = 0x0F;
    EXPECT_FALSE(parseEbr(hugeCount).has_value());
}

TEST(Meshes, ReadBackAsBuilt) {
    const struct {
        const char* path;
        Mesh (*build)();
    } cases[] = {{"data/sphere.ebr", furSphereMesh}, {"data/blockroom.ebr", blockRoomMesh},
                 {"data/slime2.ebr", slimeBlobMesh}, {"data/skydome.ebr", skyDomeMesh},
                 {"data/bands.ebr", bandsMesh},      {"data/tgtunnel.ebr", tunnelMesh},
                 {"data/torus.ebr", torusMesh},      {"data/knot.ebr", knotMesh},
                 {"data/laminae.ebr", laminaeMesh}};
    for (const auto& c : cases) {
        const Mesh built = c.build();
        const std::vector<MeshPart> read = readAsset(c.path);
        ASSERT_EQ(read.size(), built.size()) << c.path;
        for (size_t p = 0; p < read.size(); ++p) {
            EXPECT_EQ(read[p].name, built[p].name) << c.path;
            EXPECT_EQ(read[p].indices, built[p].indices) << c.path;
            ASSERT_EQ(read[p].vertices.size(), built[p].vertices.size()) << c.path;
            EXPECT_EQ(std::memcmp(read[p].vertices.data(), built[p].vertices.data(),
                                  read[p].vertices.size() * sizeof(MeshVertex)),
                      0)
                << c.path;
            EXPECT_GT(read[p].indices.size(), 0u) << c.path;
        }
    }
}

TEST(Meshes, TrianglesFaceTheirViewers) {
    const P origin{0, 0, 0};
    auto fromOrigin = [&](P c) { return sub(c, origin); };
    auto towardsOrigin = [&](P c) { return sub(origin, c); };
    auto towardsAxis = [](P c) { return P{-c.x, 0, -c.z}; };
    EXPECT_EQ(facingShare(readAsset("data/sphere.ebr"), fromOrigin), 1.0);
    EXPECT_EQ(facingShare(readAsset("data/slime2.ebr"), fromOrigin), 1.0);
    EXPECT_EQ(facingShare(readAsset("data/skydome.ebr"), towardsOrigin), 1.0);
    EXPECT_EQ(facingShare(readAsset("data/tgtunnel.ebr"), towardsAxis), 1.0);
    // Closed solids enclose a positive volume.
    for (const char* path : {"data/sphere.ebr", "data/bands.ebr", "data/torus.ebr", "data/knot.ebr", "data/laminae.ebr"})
        EXPECT_GT(signedVolume(readAsset(path)), 0.0) << path;
    EXPECT_LT(signedVolume(readAsset("data/skydome.ebr")), 0.0);
    // Seen from anywhere the cameras go, the nearest surface of the room faces the camera.
    const std::vector<MeshPart> room = readAsset("data/blockroom.ebr");
    size_t rays = 0, facingRays = 0;
    for (P eye : {P{0, 0, 0}, P{7.5, 0, 0}, P{0, 7, 8}, P{-6, -5, 3}})
        for (int i = 0; i < 160; ++i) {
            // Directions spread over the sphere (a golden-angle spiral).
            const double z = 1 - 2 * (i + 0.5) / 160, r = std::sqrt(1 - z * z), a = 2.39996 * i;
            const P d{r * std::cos(a), r * std::sin(a), z};
            double nearest = 1e30;
            P nearestNormal{0, 0, 0};
            for (const MeshPart& part : room)
                for (size_t t = 0; t + 2 < part.indices.size(); t += 3) {
                    const P p0 = at(part, part.indices[t]), e1 = sub(at(part, part.indices[t + 1]), p0),
                            e2 = sub(at(part, part.indices[t + 2]), p0);
                    const P h = crossP(d, e2);
                    const double det = dotP(e1, h);
                    if (std::fabs(det) < 1e-12) continue;
                    const P s0 = sub(eye, p0);
                    const double u = dotP(s0, h) / det;
                    const P q = crossP(s0, e1);
                    const double v = dotP(d, q) / det, dist = dotP(e2, q) / det;
                    if (u < 0 || v < 0 || u + v > 1 || dist <= 1e-9 || dist >= nearest) continue;
                    nearest = dist;
                    nearestNormal = crossP(e1, e2);
                }
            ++rays;
            if (nearest < 1e30 && dotP(nearestNormal, d) < 0) ++facingRays;
        }
    EXPECT_EQ(facingRays, rays);
}

TEST(Meshes, FitTheirScenes) {
    auto bounds = [](const std::vector<MeshPart>& parts, const std::function<double(P)>& measure) {
        double lo = 1e30, hi = -1e30;
        for (const MeshPart& part : parts)
            for (const MeshVertex& v : part.vertices) {
                const double m = measure({v.x, v.y, v.z});
                lo = std::min(lo, m);
                hi = std::max(hi, m);
            }
        return std::make_pair(lo, hi);
    };
    auto radius = [](P p) { return std::sqrt(dotP(p, p)); };
    const auto sphere = bounds(readAsset("data/sphere.ebr"), radius);
    EXPECT_NEAR(sphere.first, 30.0, 1e-3);
    EXPECT_NEAR(sphere.second, 30.0, 1e-3);
    const auto dome = bounds(readAsset("data/skydome.ebr"), radius);
    EXPECT_GT(dome.first * 3, 12.0);     // encloses the camera, which stays within 12 units
    EXPECT_LT(dome.second * 3, 980.0);   // inside the far plane from anywhere near the centre
    const auto slime = bounds(readAsset("data/slime2.ebr"), radius);
    EXPECT_GT(slime.first, 15.0);        // no vertex near the origin
    EXPECT_LT(slime.second, 60.0);
    EXPECT_LE(bounds(readAsset("data/bands.ebr"), radius).second, 3.0);
    const std::vector<MeshPart> tunnel = readAsset("data/tgtunnel.ebr");
    const auto along = bounds(tunnel, [](P p) { return p.y; });
    // Below the origin: the scene's middle copy (at s = 100k + 100) then surrounds an eye at
    // heights 100k to 100k + 100.
    EXPECT_NEAR(along.first, -200.0, 1e-3);
    EXPECT_DOUBLE_EQ(along.second, 0.0);
    const auto across = bounds(tunnel, [](P p) { return std::hypot(p.x, p.z); });
    EXPECT_GT(across.first, 10.0);       // the camera sways up to 6 units off the axis
    EXPECT_LT(across.second, 18.0);
    // Room space (the scene scales by 10): the cameras stay within |x| 8, |y| 7.5, z -2.5 to 8.5;
    // every vertex lies outside a box around that.
    const auto room = bounds(readAsset("data/blockroom.ebr"), [](P p) {
        return std::max({std::fabs(p.x) / 10.0, std::fabs(p.y) / 8.5, std::fabs(p.z) / 10.0});
    });
    EXPECT_GE(room.first, 1.0);
    EXPECT_LE(room.second, 1.6);
}

TEST(Meshes, DeformedMeshesHaveNoDoubledVertices) {
    // The fur sphere and the blob move their vertices along per-vertex normals; a doubled
    // vertex on a seam would tear open.
    for (const char* path : {"data/sphere.ebr", "data/slime2.ebr"}) {
        std::set<std::tuple<float, float, float>> seen;
        const std::vector<MeshPart> parts = readAsset(path);
        ASSERT_FALSE(parts.empty());
        for (const MeshVertex& v : parts[0].vertices)
            EXPECT_TRUE(seen.insert({v.x, v.y, v.z}).second) << path << " at " << v.x << "," << v.y << "," << v.z;
    }
}

}  // namespace
