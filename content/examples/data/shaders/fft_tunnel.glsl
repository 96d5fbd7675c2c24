#version 410 core
// A tunnel of tiles in Bonzomatic's form: its own main(), its uniforms declared as Bonzomatic
// declares them. The tiles of each of the 32 columns round the wall light up with one band of
// texFFT (the bass overhead, the treble down both sides to the floor); the flight speed adds
// the integrated bass, so the tunnel surges on every kick.
// Event parameter (a Uniform= line): hue (turns).
uniform float fGlobalTime;
uniform vec2 v2Resolution;
uniform sampler1D texFFT;
uniform sampler1D texFFTSmoothed;
uniform sampler1D texFFTIntegrated;
uniform float hue;

in vec2 out_texcoord;
layout(location = 0) out vec4 out_color;

#include "common.glsl"

const float columns = 32.0;
const float radius = 0.25;                     // of the tunnel, in the units of depth below
const float tileSize = TAU * radius / columns;  // square tiles: a column's width

void main() {
    vec2 p = (out_texcoord - 0.5) * vec2(v2Resolution.x / v2Resolution.y, 1.0);
    float r = max(length(p), 1e-3);
    float depth = radius / r;
    // texFFTIntegrated adds the bass level every 60th of a second.
    float travel = 0.5 * fGlobalTime + 0.04 * texture(texFFTIntegrated, 0.002).r;

    vec2 wall = vec2((atan(p.x, -p.y) / TAU + 0.5) * columns, (depth + travel) / tileSize);
    vec2 tile = floor(wall);
    vec2 inTile = fract(wall) - 0.5;

    float fromBottom = min(tile.x, columns - 1.0 - tile.x) / (0.5 * columns - 1.0);
    float u = 0.002 + 0.09 * fromBottom * fromBottom;
    float level = loudness(texture(texFFT, u).r);
    float smoothLevel = loudness(texture(texFFTSmoothed, u).r);

    float seed = cellHash(tile);
    float lit = smoothstep(seed - 0.05, seed + 0.05, 1.6 * level - 0.35);
    float square = max(abs(inTile.x), abs(inTile.y));
    float face = smoothstep(0.5, 0.4, square);
    float grout = smoothstep(0.42, 0.5, square);

    vec3 colour = hueWheel(hue + 0.25 * fromBottom + 0.06 * seed);
    vec3 light = colour * face * (0.1 + 0.12 * seed + 1.8 * lit * (0.3 + smoothLevel));
    light += hueWheel(hue + 0.5) * grout * (0.12 + 0.3 * smoothLevel);
    // Every eighth row is a ring of light, brighter with the bass.
    float bass = loudness(texture(texFFTSmoothed, 0.002).r);
    float ringRow = 1.0 - step(0.5, mod(tile.y, 8.0));
    light += mix(vec3(1.0), hueWheel(hue + 0.5), 0.4) * face * ringRow * (0.15 + 0.5 * bass);
    light *= exp(-0.7 * depth);
    light += colour * exp(-r * 9.0) * (0.3 + 1.5 * bass);

    out_color = vec4(rollOff(light * 1.3), 1.0);
}
