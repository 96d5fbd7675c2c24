#version 330 compatibility
// A thin-film sheen: the colour turns with the angle between the surface and the eye, as on
// a soap bubble, over a dark glossy base with the same light as the lattice ball beside it.
// Event parameters: sheen (the rim's colour), bands (colour turns from facing to grazing).
uniform float iTime;

in vec3 eyePosition;
in vec3 eyeNormal;
in vec3 objectPosition;
layout(location = 0) out vec4 colour;

#include "common.glsl"

void main() {
    vec3 n = normalize(eyeNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(-eyePosition);
    // The camera looks almost straight down -z, so the ball's light is nearly this in eye space.
    vec3 l = normalize(vec3(-0.45, 0.75, 0.5));
    float facing = clamp(dot(n, v), 0.0, 1.0);

    vec3 film = hueWheel(bands * facing + 0.1 * iTime + 0.15 * objectPosition.y);
    float diffuse = max(dot(n, l), 0.0);
    float shine = pow(max(dot(reflect(-l, n), v), 0.0), 48.0);
    float rim = pow(1.0 - facing, 3.0);

    vec3 light = film * (0.06 + 0.55 * diffuse) + vec3(shine) + sheen * rim * 1.2;
    colour = vec4(rollOff(light * 1.2), 1.0);
}
