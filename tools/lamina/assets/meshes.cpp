#include "assets/meshes.h"

#include "assets/noise.h"

#include <array>
#include <cmath>
#include <functional>

namespace lamina::assets {

namespace {

constexpr double pi = 3.14159265358979323846;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalise(V3 a) { return a * (1.0 / length(a)); }

V3 positionOf(const MeshPart& part, int32_t i) {
    const MeshVertex& v = part.vertices[static_cast<size_t>(i)];
    return {v.x, v.y, v.z};
}

int32_t addVertex(MeshPart& part, V3 p, double u, double v) {
    return part.addVertex(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                          static_cast<float>(u), static_cast<float>(v));
}

// Adds the triangle wound so that its front (counter-clockwise) side faces `towards`.
void addFacing(MeshPart& part, int32_t a, int32_t b, int32_t c, V3 towards) {
    const V3 pa = positionOf(part, a);
    const V3 n = cross(positionOf(part, b) - pa, positionOf(part, c) - pa);
    if (dot(n, towards) >= 0)
        part.addTriangle(a, b, c);
    else
        part.addTriangle(a, c, b);
}

// A quad a-b-c-d (around its edge) split in two, facing `towards`.
void addQuadFacing(MeshPart& part, int32_t a, int32_t b, int32_t c, int32_t d, V3 towards) {
    addFacing(part, a, b, c, towards);
    addFacing(part, a, c, d, towards);
}

// A flat quad with its own four vertices (hard edges), facing `towards`.
void addFlatQuad(MeshPart& part, const std::array<V3, 4>& p, V3 towards, double uvScale = 1.0) {
    // Texture coordinates from the quad's own plane.
    const V3 e1 = p[1] - p[0], e2 = p[3] - p[0];
    const double w = length(e1) * uvScale, h = length(e2) * uvScale;
    const int32_t a = addVertex(part, p[0], 0, 0);
    const int32_t b = addVertex(part, p[1], w, 0);
    const int32_t c = addVertex(part, p[2], w, h);
    const int32_t d = addVertex(part, p[3], 0, h);
    addQuadFacing(part, a, b, c, d, towards);
}

// A rows x cols grid of vertices made by `at(row, col)`, which also returns the direction the
// surface should face there. Columns wrap around when `wrapColumns` is set.
struct GridPoint {
    V3 position;
    V3 facing;
    double u, v;
};
void addGrid(MeshPart& part, int rows, int cols, bool wrapColumns, const std::function<GridPoint(int, int)>& at) {
    const auto base = static_cast<int32_t>(part.vertices.size());
    std::vector<V3> facing;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const GridPoint g = at(r, c);
            addVertex(part, g.position, g.u, g.v);
            facing.push_back(g.facing);
        }
    auto index = [&](int r, int c) { return base + r * cols + (c % cols); };
    const int cellColumns = wrapColumns ? cols : cols - 1;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < cellColumns; ++c) {
            const int32_t a = index(r, c), b = index(r, c + 1), d = index(r + 1, c), e = index(r + 1, c + 1);
            const V3 towards = facing[static_cast<size_t>(a - base)] + facing[static_cast<size_t>(b - base)] +
                               facing[static_cast<size_t>(d - base)] + facing[static_cast<size_t>(e - base)];
            addQuadFacing(part, a, b, e, d, towards);
        }
}

// A sphere of latitude rings with one vertex per pole and none doubled along a seam: the texture
// coordinate u runs 0 -> 1 -> 0 around, so it needs no seam either. `radius` may vary by direction.
MeshPart latitudeSphere(const char* name, int segments, int rings, bool inward,
                        const std::function<double(V3)>& radius) {
    MeshPart part;
    part.name = name;
    const double side = inward ? -1.0 : 1.0;
    const V3 north{0, 1, 0}, south{0, -1, 0};
    const int32_t top = addVertex(part, north * radius(north), 0.5, 0.0);
    addGrid(part, rings - 1, segments, true, [&](int r, int c) {
        const double theta = pi * (r + 1) / rings;
        const double phi = 2 * pi * c / segments;
        const V3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        const double u = 1.0 - std::fabs(2.0 * c / segments - 1.0);
        return GridPoint{n * radius(n), n * side, u, static_cast<double>(r + 1) / rings};
    });
    const int32_t bottom = addVertex(part, south * radius(south), 0.5, 1.0);
    const int32_t firstRing = top + 1;
    const int32_t lastRing = firstRing + (rings - 2) * segments;
    for (int c = 0; c < segments; ++c) {
        const int32_t a = firstRing + c, b = firstRing + (c + 1) % segments;
        addFacing(part, top, a, b, north * side);
        const int32_t d = lastRing + c, e = lastRing + (c + 1) % segments;
        addFacing(part, bottom, d, e, south * side);
    }
    return part;
}

// A closed tube of `sides` around a closed curve; `frame(s)` gives the centre and two unit axes of
// the cross-section at curve parameter s in [0, 1).
struct TubeFrame {
    V3 centre, across, up;
};
void addClosedTube(MeshPart& part, int steps, int sides, double radius, const std::function<TubeFrame(double)>& frame) {
    addGrid(part, steps + 1, sides, true, [&](int r, int c) {
        const TubeFrame f = frame(static_cast<double>(r % steps) / steps);
        const double a = 2 * pi * c / sides;
        const V3 out = f.across * std::cos(a) + f.up * std::sin(a);
        return GridPoint{f.centre + out * radius, out, 1.0 - std::fabs(2.0 * c / sides - 1.0),
                         static_cast<double>(r) / steps};
    });
}

// A ring of rectangular cross-section (radial thickness, axial width) in the plane spanned by the
// unit axes a and b, from angle a0 to a1 (radians); partial rings get end caps so they stay closed.
void addBand(MeshPart& part, V3 axisA, V3 axisB, double radius, double thickness, double width, double a0,
             double a1, int steps) {
    const V3 normal = normalise(cross(axisA, axisB));
    const bool closed = a1 - a0 >= 2 * pi - 1e-9;
    auto corner = [&](double angle, int k) {
        const V3 radial = axisA * std::cos(angle) + axisB * std::sin(angle);
        const double dr = (k == 1 || k == 2) ? thickness / 2 : -thickness / 2;
        const double dz = (k >= 2) ? width / 2 : -width / 2;
        return radial * (radius + dr) + normal * dz;
    };
    for (int s = 0; s < steps; ++s) {
        const double t0 = a0 + (a1 - a0) * s / steps, t1 = a0 + (a1 - a0) * (s + 1) / steps;
        const double mid = 0.5 * (t0 + t1);
        const V3 centre = (axisA * std::cos(mid) + axisB * std::sin(mid)) * radius;
        for (int k = 0; k < 4; ++k) {
            const std::array<V3, 4> q{corner(t0, k), corner(t1, k), corner(t1, (k + 1) % 4), corner(t0, (k + 1) % 4)};
            const V3 faceCentre = (q[0] + q[1] + q[2] + q[3]) * 0.25;
            addFlatQuad(part, q, faceCentre - centre);
        }
    }
    if (closed) return;
    for (double end : {a0, a1}) {
        const V3 tangent = axisA * -std::sin(end) + axisB * std::cos(end);
        const std::array<V3, 4> q{corner(end, 0), corner(end, 1), corner(end, 2), corner(end, 3)};
        addFlatQuad(part, q, end == a0 ? tangent * -1.0 : tangent);
    }
}

V3 rotateAbout(V3 p, V3 axis, double angle) {
    const V3 k = normalise(axis);
    return p * std::cos(angle) + cross(k, p) * std::sin(angle) + k * (dot(k, p) * (1 - std::cos(angle)));
}

}  // namespace

Mesh furSphereMesh() {
    return {latitudeSphere("sphere", 64, 32, false, [](V3) { return 30.0; })};
}

Mesh skyDomeMesh() {
    return {latitudeSphere("skydome", 64, 32, true, [](V3) { return 100.0; })};
}

Mesh slimeBlobMesh() {
    // A round body with a few smooth lobes: the scene lets far vertices lag behind near ones, so
    // the lobes trail and wobble while the body follows closely.
    Rng rng(0x5111E);
    std::vector<std::pair<V3, double>> lobes;
    for (int i = 0; i < 6; ++i) {
        V3 d{rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1)};
        lobes.push_back({normalise(d), rng.range(10, 20)});
    }
    auto radius = [&](V3 n) {
        double r = 24.0 + 3.0 * fbm3(n.x * 1.7, n.y * 1.7, n.z * 1.7, 3, 0.5, 77);
        for (const auto& [dir, size] : lobes) r += size * std::pow(std::max(0.0, dot(n, dir)), 5.0);
        return r;
    };
    return {latitudeSphere("slime", 72, 36, false, radius)};
}

Mesh blockRoomMesh() {
    // Six walls of extruded blocks facing into the room. The scene scales the room by 10, and
    // every block stops at least 10.5 units from the centre on each axis so the cameras (within
    // 8 units in room space) stay clear of it.
    MeshPart part;
    part.name = "blockroom";
    const V3 half{15, 13, 15};
    const double clear[3] = {10.5, 9.0, 10.5};
    Rng rng(0xB10C);
    struct Wall {
        V3 inward, a, b;
        int axis;  // 0, 1, 2 for x, y, z
    };
    const Wall walls[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 1},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 2},
    };
    auto component = [](V3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    for (const Wall& w : walls) {
        const double distance = component(half, w.axis);
        const V3 origin = w.inward * -distance;
        const double ha = dot(half, V3{std::fabs(w.a.x), std::fabs(w.a.y), std::fabs(w.a.z)});
        const double hb = dot(half, V3{std::fabs(w.b.x), std::fabs(w.b.y), std::fabs(w.b.z)});
        addFlatQuad(part, {origin + w.a * -ha + w.b * -hb, origin + w.a * ha + w.b * -hb,
                           origin + w.a * ha + w.b * hb, origin + w.a * -ha + w.b * hb},
                    w.inward, 0.1);
        const int tilesA = 7, tilesB = 6;
        const double maxDepth = distance - clear[w.axis];
        for (int i = 0; i < tilesA; ++i)
            for (int j = 0; j < tilesB; ++j) {
                if (rng.unit() < 0.18) continue;  // leave some wall bare
                const double margin = rng.range(0.15, 0.6);
                const double a0 = -ha + 2 * ha * i / tilesA + margin, a1 = -ha + 2 * ha * (i + 1) / tilesA - margin;
                const double b0 = -hb + 2 * hb * j / tilesB + margin, b1 = -hb + 2 * hb * (j + 1) / tilesB - margin;
                const double depth = maxDepth * (0.15 + 0.85 * std::pow(rng.unit(), 1.6));
                auto at = [&](double a, double b, double d) { return origin + w.a * a + w.b * b + w.inward * d; };
                const V3 centre = at(0.5 * (a0 + a1), 0.5 * (b0 + b1), 0.5 * depth);
                addFlatQuad(part, {at(a0, b0, depth), at(a1, b0, depth), at(a1, b1, depth), at(a0, b1, depth)},
                            w.inward, 0.1);
                const std::array<std::array<double, 4>, 4> sides{{
                    {a0, b0, a1, b0}, {a1, b0, a1, b1}, {a1, b1, a0, b1}, {a0, b1, a0, b0}}};
                for (const auto& s : sides) {
                    const std::array<V3, 4> q{at(s[0], s[1], 0), at(s[2], s[3], 0), at(s[2], s[3], depth),
                                              at(s[0], s[1], depth)};
                    const V3 faceCentre = (q[0] + q[1] + q[2] + q[3]) * 0.25;
                    addFlatQuad(part, q, faceCentre - centre, 0.1);
                }
            }
    }
    return {part};
}

Mesh bandsMesh() {
    // An armillary of thin rings around the fractal (which spans -1 to 1); the scene draws them
    // with back faces culled, so every band is a closed solid.
    MeshPart part;
    part.name = "bands";
    struct Ring {
        V3 axis;
        double tilt, radius, thickness, width;
        int pieces;  // 1 = whole ring, otherwise that many arcs with gaps
    };
    const Ring rings[] = {
        {{1, 0, 0}, 0.0, 1.55, 0.05, 0.16, 1},  {{1, 0, 0}, 1.5708, 1.70, 0.05, 0.10, 1},
        {{0, 0, 1}, 1.5708, 1.85, 0.04, 0.22, 6}, {{1, 0, 1}, 0.78, 2.05, 0.06, 0.08, 1},
        {{1, 0, -1}, 0.78, 2.2, 0.03, 0.30, 12},  {{0, 1, 0}, 0.0, 1.32, 0.04, 0.05, 1},
    };
    for (const Ring& r : rings) {
        const V3 a = rotateAbout({1, 0, 0}, r.axis, r.tilt);
        const V3 b = rotateAbout({0, 0, 1}, r.axis, r.tilt);
        if (r.pieces == 1) {
            addBand(part, a, b, r.radius, r.thickness, r.width, 0, 2 * pi, 96);
            continue;
        }
        const double span = 2 * pi / r.pieces;
        for (int p = 0; p < r.pieces; ++p)
            addBand(part, a, b, r.radius, r.thickness, r.width, p * span, p * span + 0.62 * span, 12);
    }
    return {part};
}

Mesh tunnelMesh() {
    // Every term repeats within 100 units along y, so copies of the tunnel placed 100 or 200
    // units apart continue it without a visible join. It runs from y = -200 up to 0: the
    // scene stacks copies at 0, s and 2s (s = 100k + 100 for an eye at 100k..100k+100 looking
    // down), so the middle copy then surrounds the eye.
    MeshPart part;
    part.name = "tunnel";
    const int around = 48, along = 128;
    const double length = 200.0;
    addGrid(part, along + 1, around, true, [&](int r, int c) {
        const double y = length * r / along - length;
        const double a = 2 * pi * c / around;
        const double rib = std::pow(std::fabs(std::cos(pi * y / 12.5)), 12.0);
        const double radius = 15.0 - 2.2 * rib + 0.9 * std::sin(6 * a + 2 * pi * y / 50.0) +
                              0.5 * std::sin(3 * a - 2 * pi * y / 100.0);
        const V3 p{radius * std::cos(a), y, radius * std::sin(a)};
        return GridPoint{p, V3{-std::cos(a), 0, -std::sin(a)}, 1.0 - std::fabs(2.0 * c / around - 1.0), y / 25.0};
    });
    return {part};
}

Mesh torusMesh() {
    MeshPart part;
    part.name = "torus";
    addClosedTube(part, 72, 32, 0.35, [](double s) {
        const double a = 2 * pi * s;
        return TubeFrame{{std::cos(a), 0, std::sin(a)}, {std::cos(a), 0, std::sin(a)}, {0, 1, 0}};
    });
    return {part};
}

Mesh knotMesh() {
    MeshPart part;
    part.name = "knot";
    auto curve = [](double s) {
        const double a = 2 * pi * s;
        return V3{std::sin(a) + 2 * std::sin(2 * a), std::cos(a) - 2 * std::cos(2 * a), -std::sin(3 * a)} * 0.36;
    };
    addClosedTube(part, 240, 16, 0.14, [&](double s) {
        const V3 c = curve(s);
        const V3 tangent = normalise(curve(s + 1e-4) - curve(s - 1e-4));
        // The trefoil never runs parallel to this helper axis, so the frame never flips.
        const V3 across = normalise(cross(tangent, normalise(V3{0.3, 0.2, 1})));
        return TubeFrame{c, across, cross(tangent, across)};
    });
    return {part};
}

Mesh laminaeMesh() {
    // Nine thin rounded plates stacked along y, each turned a little further: the layers the
    // show is named after. One part per plate.
    Mesh mesh;
    const int plates = 9, cornerSteps = 6;
    const double w = 0.8, d = 0.5, r = 0.18, thickness = 0.035, gap = 0.16;
    for (int i = 0; i < plates; ++i) {
        MeshPart part;
        part.name = "plate" + std::to_string(i + 1);
        const double y = (i - (plates - 1) / 2.0) * gap;
        const double turn = 0.16 * i;
        std::vector<V3> outline;
        const double cx[4] = {w - r, -(w - r), -(w - r), w - r}, cz[4] = {d - r, d - r, -(d - r), -(d - r)};
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s <= cornerSteps; ++s) {
                const double a = pi / 2 * k + pi / 2 * s / cornerSteps;
                const V3 p{cx[k] + r * std::cos(a), 0, cz[k] + r * std::sin(a)};
                outline.push_back(rotateAbout(p, {0, 1, 0}, turn));
            }
        const auto n = static_cast<int32_t>(outline.size());
        for (int face = 0; face < 2; ++face) {
            const double fy = y + (face == 0 ? thickness / 2 : -thickness / 2);
            const V3 up{0, face == 0 ? 1.0 : -1.0, 0};
            const int32_t centre = addVertex(part, {0, fy, 0}, 0.5, 0.5);
            for (const V3& p : outline) addVertex(part, {p.x, fy, p.z}, 0.5 + p.x / (2 * w), 0.5 + p.z / (2 * w));
            for (int32_t k = 0; k < n; ++k) addFacing(part, centre, centre + 1 + k, centre + 1 + (k + 1) % n, up);
        }
        addGrid(part, 2, n, true, [&](int row, int c) {
            const V3 p = outline[static_cast<size_t>(c)];
            const double fy = y + (row == 0 ? thickness / 2 : -thickness / 2);
            return GridPoint{{p.x, fy, p.z}, {p.x, 0, p.z}, static_cast<double>(c) / n, static_cast<double>(row)};
        });
        mesh.push_back(part);
    }
    return mesh;
}

}  // namespace lamina::assets
