/*
 * Simulates a cloth as particles joined by springs. The constructor lays out the grid, its springs
 * and its quads; advanceClothFrame then runs a frame in a fixed order: place the held corners, add
 * gravity, step, lift particles off the floor, and rebuild the normals from the final positions.
 * Positions and velocities carry over, so the shape depends on how many frames have run as well as
 * on u.
 */
#include "scenes/cloth_simulation.h"

#include <cassert>
#include <cmath>

namespace Demo {

Cloth::Cloth(int w, int h) : columns(w > 0 ? w : 0), rows(h > 0 ? h : 0) {
    const int count = columns * rows;
    positions.assign(count, Vec3{});
    normals.assign(count, Vec3{});
    texCoords.assign(2 * count, 0.0f);
    velocities.assign(count, Vec3{});
    // Six slots per particle is an upper bound, since particles near the far edges get fewer
    // springs: a 20 x 15 cloth uses 1590 of 1800, and springCount marks the used part.
    springs.assign(6 * count, ClothSpring{0, 0, 0.0f, 0.0f});
    const int quadCount = columns > 1 && rows > 1 ? (columns - 1) * (rows - 1) : 0;
    quads.assign(4 * quadCount, 0);

    auto addSpring = [this](int a, int b, float rest) {
        springs[springCount++] = ClothSpring{a, b, rest, 0.0f};
    };
    const int W = columns, H = rows;
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            const int n = i + j * W;
            positions[n] = Vec3{static_cast<float>(i), static_cast<float>(j + 4), 0.0f};
            texCoords[2 * n] = static_cast<float>(i) / static_cast<float>(W);
            texCoords[2 * n + 1] = 1.0f - static_cast<float>(j) / static_cast<float>(H);
            if (i < W - 1) addSpring(n, n + 1, 1.0f);
            if (j < H - 1) addSpring(n, n + W, 1.0f);
            // Springs that skip one or two particles resist folding, which shortens those
            // distances even when neighbours keep theirs.
            if (i < W - 2) addSpring(n, n + 2, 2.0f);
            if (j < H - 2) addSpring(n, n + 2 * W, 2.0f);
            if (i < W - 3) addSpring(n, n + 3, 3.0f);
            if (j < H - 3) addSpring(n, n + 3 * W, 3.0f);
            if (i < W - 1 && j < H - 1) {
                quads[quadIndexCount++] = n;
                quads[quadIndexCount++] = n + 1;
                quads[quadIndexCount++] = n + W + 1;
                quads[quadIndexCount++] = n + W;
            }
        }
    }
}

void Cloth::addVelocity(float dx, float dy, float dz) {
    for (Vec3& v : velocities) {
        v.x += dx;
        v.y += dy;
        v.z += dz;
    }
}

void Cloth::step(float k) {
    // Velocities take in every spring before any particle moves. With k = 0.2, a spring of rest
    // length 1 stretched to 1.5 gives f = 0.1, so its ends gain 0.15 towards each other.
    for (int s = 0; s < springCount; ++s) {
        ClothSpring& spring = springs[s];
        const Vec3& pa = positions[spring.a];
        const Vec3& pb = positions[spring.b];
        const float dx = pb.x - pa.x, dy = pb.y - pa.y, dz = pb.z - pa.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float f = k * (length - spring.restLength);
        Vec3& va = velocities[spring.a];
        Vec3& vb = velocities[spring.b];
        va.x += f * dx;
        va.y += f * dy;
        va.z += f * dz;
        vb.x -= f * dx;
        vb.y -= f * dy;
        vb.z -= f * dz;
        spring.force = f;
    }
    for (size_t n = 0; n < positions.size(); ++n) {
        Vec3& p = positions[n];
        Vec3& v = velocities[n];
        p.x += k * v.x;
        p.y += k * v.y;
        p.z += k * v.z;
        // Damping bounds free fall: with the scene's gravity of 0.07 a frame, the speed settles at
        // 0.35 when positions move, or 0.07 units a frame.
        v.x *= 0.8f;
        v.y *= 0.8f;
        v.z *= 0.8f;
    }
}

void Cloth::collideFloor(float y0) {
    for (size_t n = 0; n < positions.size(); ++n) {
        if (positions[n].y < y0) {
            velocities[n].y = -0.2f * velocities[n].y;
            positions[n].y = y0 + 0.01f;
        }
    }
}

void Cloth::computeNormals() {
    for (Vec3& n : normals) n = Vec3{};
    for (int q = 0; q + 3 < quadIndexCount; q += 4) {
        const Vec3& p0 = positions[quads[q]];
        const Vec3& p1 = positions[quads[q + 1]];
        const Vec3& p2 = positions[quads[q + 2]];
        const float ax = p0.x - p1.x, ay = p0.y - p1.y, az = p0.z - p1.z;
        const float bx = p0.x - p2.x, by = p0.y - p2.y, bz = p0.z - p2.z;
        // For the flat cloth at rest this points along +z. Its length grows with the quad's size,
        // so larger quads weigh more in the sum.
        const Vec3 n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
        for (int c = 0; c < 4; ++c) {
            Vec3& sum = normals[quads[q + c]];
            sum.x += n.x;
            sum.y += n.y;
            sum.z += n.z;
        }
    }
    for (Vec3& n : normals) {
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A particle whose quads have collapsed has no direction; zero keeps NaN out.
        if (length > 0.0f) {
            n.x /= length;
            n.y /= length;
            n.z /= length;
        }
    }
}

float clothMotionTime(float localTime) {
    return localTime > clothStillTime ? localTime - clothStillTime : 0.0f;
}

void advanceClothFrame(Cloth& cloth, float u, const Vec3& restTopLeft, const Vec3& restTopRight) {
    // The corner indices below fix column 19 and row 14, so another grid size would move the wrong
    // particles or run out of range.
    assert(cloth.columns == 20 && cloth.rows == 15 && "the scene's cloth is 20 x 15");
    if (u != 0.0f) {
        if (u < 8.0f) {
            const float a = 1.8f * u;
            // The slightly faster b drives the right corner's z alone, so the corners drift out of
            // step and twist the cloth.
            const float b = 1.85f * u;
            const int topLeft = 0 + 14 * cloth.columns;
            const int topRight = 19 + 14 * cloth.columns;
            cloth.positions[topLeft] =
                Vec3{restTopLeft.x - 5.0f * std::sin(a), restTopLeft.y - 10.0f * std::cos(a),
                     restTopLeft.z - 10.0f * std::cos(a) - 2.0f * u};
            // Discards the speed the springs gave the corner last frame, which would otherwise
            // carry it off its path.
            cloth.velocities[topLeft] = Vec3{};
            cloth.positions[topRight] =
                Vec3{restTopRight.x - 5.0f * std::sin(a), restTopRight.y - 10.0f * std::cos(a),
                     restTopRight.z - 10.0f * std::cos(b) - 2.0f * u};
            cloth.velocities[topRight] = Vec3{};
        }
        cloth.addVelocity(0.0f, -0.07f, 0.0f);
        cloth.step(0.2f);
    }
    cloth.collideFloor(0.0f);
    cloth.computeNormals();
}

}  // namespace Demo
