// Helpers the example's passes share; a pass takes them with #include "common.glsl".
const float PI = 3.14159265;
const float TAU = 6.28318531;

// A saturated colour for t turns round the hue circle (red at 0, green at 1/3, blue at 2/3).
vec3 hueWheel(float t) {
    return 0.5 + 0.5 * cos(TAU * (t + vec3(0.0, -1.0 / 3.0, -2.0 / 3.0)));
}

// Light that may add up past 1, brought into 0..1 with a soft shoulder instead of a clip.
vec3 rollOff(vec3 light) {
    return 1.0 - exp(-light);
}

// A number in 0..1 for each integer cell, the same on every GPU.
float cellHash(vec2 cell) {
    uvec2 q = uvec2(ivec2(floor(cell)) + 65536);
    uint h = q.x * 0x9E3779B1u ^ (q.y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0xC2B2AE3Du;
    h ^= h >> 13;
    return float(h >> 8) / 16777216.0;
}

// A spectrum level (0..1, a full-scale sine about 1) on a scale of loudness: 0 at -50 dB,
// 1 at 0 dB, so quiet bands still move.
float loudness(float level) {
    return clamp(1.0 + log(max(level, 1e-6)) / (50.0 / 20.0 * log(10.0)), 0.0, 1.0);
}
