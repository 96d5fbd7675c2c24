// Shows the comets' buffer (Channel0=buffer:trail, linear light that may exceed 1) over a
// few twinkling stars: a little chromatic spread towards the edges, a soft glow, and the
// roll-off into 0..1.
// Event parameter: exposure.
#include "common.glsl"

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec2 towardsEdge = (uv - 0.5) * 0.006;
    vec3 light = vec3(texture(iChannel0, uv + towardsEdge).r,
                      texture(iChannel0, uv).g,
                      texture(iChannel0, uv - towardsEdge).b);
    vec3 glow = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        float a = TAU * float(i) / 8.0;
        glow += texture(iChannel0, uv + 0.012 * vec2(cos(a), sin(a) * iResolution.x / iResolution.y)).rgb;
    }
    light += glow / 8.0 * 0.5;
    float vignette = smoothstep(1.1, 0.35, length((uv - 0.5) * vec2(1.3, 1.0)));
    vec2 starCell = floor(fragCoord / 3.0);
    float star = step(0.996, cellHash(starCell)) * (0.5 + 0.5 * sin(3.0 * iTime + 40.0 * cellHash(starCell + 7.0)));
    vec3 sky = vec3(0.01, 0.012, 0.03) + vec3(0.25, 0.3, 0.4) * star;
    fragColor = vec4(rollOff(sky + light * exposure * vignette), 1.0);
}
