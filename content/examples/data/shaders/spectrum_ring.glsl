// The soundtrack's spectrum as a ring of rays (Shadertoy form). iChannel0 is the spectrum
// channel, Shadertoy's music texture: row 0 holds one level per band from 0 to 11 kHz, the
// lowest at the left edge, already in decibels (0 at -100 dB, 1 at -30 dB); row 1 the
// waveform. The bass points up, the treble runs down both sides, and the waveform traces
// the inner circle.
// Event parameters (Uniform= lines): tint (vec3), spin (turns), kick (0 between kicks,
// largest just after one).
#include "common.glsl"

const float raysPerSide = 40.0;

// The loudness of the bands at `side` (0 at the top, 1 at the bottom). The music's energy
// lies in the lowest fifth of the bands (below about 2 kHz), so the ring spends most of its
// length there, and lifts the treble, some 20 dB quieter than the bass.
float levelAt(float side) {
    float u = 0.004 + 0.22 * side * side;
    return texture(iChannel0, vec2(u, 0.25)).r + 0.15 * side;
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 p = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    float r = length(p);
    float angle = atan(p.x, p.y);
    float side = abs(angle) / PI;

    float ray = (floor(side * raysPerSide) + 0.5) / raysPerSide;
    float across = abs(fract(side * raysPerSide) - 0.5) * 2.0;
    float inner = 0.38 + 0.05 * kick;
    float reach = 0.03 + 0.6 * smoothstep(0.35, 1.0, levelAt(ray));
    float along = (r - inner) / reach;
    float body = smoothstep(0.85, 0.55, across) * smoothstep(0.0, 0.04, along) * smoothstep(1.0, 0.92, along);

    vec3 colour = mix(hueWheel(0.55 * ray + spin), tint, 0.45);
    vec3 light = colour * body * (0.6 + 0.8 * along);
    light += colour * 0.35 * exp(-8.0 * abs(r - inner - reach)) * smoothstep(0.2, 0.0, across - 0.6);

    float wave = texture(iChannel0, vec2(side, 0.75)).r;
    float trace = inner - 0.08 + 0.15 * wave;
    light += mix(vec3(1.0), tint, 0.3) * exp(-abs(r - trace) * 160.0) * 1.4;
    light += tint * 0.25 * exp(-r * 3.0) * (1.0 + kick);

    float spokes = 0.5 + 0.5 * cos(angle * 9.0 + TAU * spin);
    vec3 backdrop = mix(vec3(0.015, 0.02, 0.05), tint * 0.08, spokes * smoothstep(1.8, 0.3, r));

    fragColor = vec4(rollOff(backdrop + light), 1.0);
}
