// The backdrop behind the knot, a full-screen GLSL pass in Shadertoy's form (mainImage, no
// main). A dusk gradient with three slow bands of light; show.toml gives them their colour
// (glow) and lifts them on every kick (swell), both Uniform= lines of the "backdrop" effect.
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec3 sky = mix(vec3(0.01, 0.01, 0.03), vec3(0.07, 0.04, 0.12), uv.y);
    float light = 0.0;
    for (int i = 0; i < 3; ++i) {
        float k = float(i);
        float height = 0.58 + 0.11 * k + 0.05 * sin(uv.x * (2.5 + k) + iTime * (0.25 + 0.1 * k));
        light += exp(-abs(uv.y - height) * (14.0 + 8.0 * k)) * (0.45 - 0.1 * k);
    }
    fragColor = vec4(sky + glow * light * (0.6 + swell), 1.0);
}
