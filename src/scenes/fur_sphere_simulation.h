// The fur sphere's CPU work, kept apart from its drawing so it runs without a GL context:
// the scene clock with its cut, the music-driven deformation of the sphere and the per-shell
// offsets of the fur pass. Arrays are the plain per-vertex blocks of a mesh part: positions and
// normals 3 floats per vertex, texture coordinates 2 floats per vertex, tightly packed.
#pragma once

namespace Demo {

constexpr float furCutTime = 14.5f;  // seconds of local time at which the motion jumps
constexpr float furCutSkip = 20.0f;  // seconds of motion skipped at the cut
constexpr int furShellCount = 15;
constexpr float furFinHeight = 10.5f;

// The time every camera, rotation and deformation term of the scene uses: localTime, or
// localTime + 20 once localTime is past 14.5 s.
float furSceneTime(float localTime);

// Amplitude a and frequency f of the deformation at scene time t. sync1 is spectrum channel 1;
// it only adds once it exceeds 1/2.6.
struct FurWave {
    float amplitude = 0.0f;
    float frequency = 0.0f;
};
FurWave furWave(float t, float sync1);

// Rebuilds every position from the rest sphere: P = P0 + d * N0 with
// d = a * sin(t + f N0.z) * sin(0.9t + f N0.y) * sin(0.95t + f N0.x).
// Reads nothing of the previous positions, so the result depends on t and sync1 alone.
// The caller recomputes the deformed part's normals afterwards.
void deformFurSphere(float t, float sync1, const float* restPositions, const float* restNormals,
                     float* positions, int vertexCount);

// CPU half of shell `shell` (0 to 14) of the fur pass: pushes every position 0.04 * shell
// further out along `normals` (so shells accumulate: shell s lies 0.04 s(s+1)/2 out),
// sets texCoords = 1.4 * T0 + (0.0025 s sin t, 0.0015 s sin 0.3t) and furCoords = 4.4 * T0,
// with T0 the rest sphere's texture coordinates.
void offsetFurShell(int shell, float t, const float* normals, const float* restTexCoords,
                    float* positions, float* texCoords, float* furCoords, int vertexCount);

}  // namespace Demo
