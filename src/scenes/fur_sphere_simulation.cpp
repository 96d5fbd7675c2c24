/*
 * Computes the moving sphere's vertices from scene time and one spectrum level. deformFurSphere
 * takes its wave from furWave and rewrites the positions from the rest arrays. offsetFurShell then
 * moves those same positions in place, so each frame needs a fresh deformation first and then the
 * shells in ascending order.
 */
#include "scenes/fur_sphere_simulation.h"

#include <algorithm>
#include <cmath>

namespace Demo {

float furSceneTime(float localTime) {
    return localTime > furCutTime ? localTime + furCutSkip : localTime;
}

FurWave furWave(float t, float sync1) {
    // Zero until sync1 passes about 0.385; sync1 = 1 gives 1.6, added to both the amplitude
    // (otherwise 5 to 15) and the frequency (otherwise 2 to 4).
    const float kick = std::max(0.0f, 2.6f * sync1 - 1.0f);
    FurWave wave;
    wave.amplitude = 5.0f * std::sin(t) + 10.0f + kick;
    wave.frequency = std::sin(1.1f * t) + 3.0f + kick;
    return wave;
}

void deformFurSphere(float t, float sync1, const float* restPositions, const float* restNormals,
                     float* positions, int vertexCount) {
    const FurWave wave = furWave(t, sync1);
    const float a = wave.amplitude, f = wave.frequency;
    for (int i = 0; i < vertexCount; ++i) {
        const float* p0 = restPositions + 3 * i;
        const float* n0 = restNormals + 3 * i;
        const float d = a * std::sin(t + f * n0[2]) * std::sin(0.9f * t + f * n0[1]) *
                        std::sin(0.95f * t + f * n0[0]);
        float* p = positions + 3 * i;
        p[0] = p0[0] + d * n0[0];
        p[1] = p0[1] + d * n0[1];
        p[2] = p0[2] + d * n0[2];
    }
}

void offsetFurShell(int shell, float t, const float* normals, const float* restTexCoords,
                    float* positions, float* texCoords, float* furCoords, int vertexCount) {
    const float s = static_cast<float>(shell);
    const float push = 0.04f * s;
    // The sway grows with the shell number, so shell 0 stays put and the outer shells lean most:
    // shell 14 shifts s by up to 0.035.
    const float ds = 0.0025f * s * std::sin(t);
    const float dt = 0.0015f * s * std::sin(0.3f * t);
    for (int v = 0; v < vertexCount; ++v) {
        const float* n = normals + 3 * v;
        float* p = positions + 3 * v;
        // Adds to what the previous shell left: shell 1 moves 0.04, shell 2 another 0.08, 0.12 in
        // all.
        p[0] += push * n[0];
        p[1] += push * n[1];
        p[2] += push * n[2];
        const float* t0 = restTexCoords + 2 * v;
        texCoords[2 * v] = 1.4f * t0[0] + ds;
        texCoords[2 * v + 1] = 1.4f * t0[1] + dt;
        furCoords[2 * v] = 4.4f * t0[0];
        furCoords[2 * v + 1] = 4.4f * t0[1];
    }
}

}  // namespace Demo
