// Three comets leaving trails in a buffer that reads itself (Shadertoy form, Target=trail,
// Channel0=self): each frame the last frame's light is turned a little about the centre,
// spread out from it and dimmed, and the comets add the stretch of their paths flown since
// the last frame, so the trails look alike at 2 or 60 frames a second.
// Event parameters: spread (the size of the comets' paths), swirl (turns a second the old
// light turns), hue (turns).
#include "common.glsl"

const float fadeRate = 1.1;  // per second: the trail falls to a third in a second

// Where comet k is at time t, in the units of p below (the screen's height is 2).
vec2 cometAt(float k, float t) {
    float phase = k * TAU / 3.0;
    return spread * vec2(1.25 * sin(0.61 * t + phase), 0.8 * sin(0.97 * t + 2.0 * phase + 0.5))
         + 0.15 * vec2(cos(2.3 * t + phase), sin(1.9 * t + phase));
}

// Where light left at p `age` seconds ago lies now: the old light turns by swirl turns a
// second and spreads out by 4 % a second, as the lookup below moves it frame by frame.
vec2 carried(vec2 p, float age) {
    float a = -TAU * swirl * age;
    return mat2(cos(a), sin(a), -sin(a), cos(a)) * p / (1.0 - 0.04 * age);
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 p = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    float dt = clamp(iTimeDelta, 0.0, 1.0);

    float turn = TAU * swirl * dt;
    vec2 from = mat2(cos(turn), sin(turn), -sin(turn), cos(turn)) * p * (1.0 - 0.04 * dt);
    vec2 uv = (from * iResolution.y + iResolution.xy) / (2.0 * iResolution.xy);
    vec3 old = texture(iChannel0, uv).rgb * exp(-fadeRate * dt);

    // The path flown since the last frame, a point every 10 ms, each where the old light it
    // would have become by now lies, so a frame drawn after a long step looks like the last
    // of many short ones.
    int steps = clamp(int(dt * 100.0), 1, 100);
    vec3 fresh = vec3(0.0);
    for (int k = 0; k < 3; ++k) {
        // With spread up to 1 a comet flies at most 1.6 units a second, and its carried light
        // moves less: pixels farther than that from it skip the path.
        if (length(p - cometAt(float(k), iTime)) > 0.3 + 2.5 * dt) continue;
        vec3 colour = hueWheel(hue + float(k) / 3.0);
        for (int s = 0; s < steps; ++s) {
            float age = dt * float(s) / float(steps);
            float d = length(p - carried(cometAt(float(k), iTime - age), age));
            fresh += colour * exp(-fadeRate * age) * (exp(-d * d * 2500.0) * 2.5 + exp(-d * 30.0) * 0.2);
        }
    }
    // Each point stands for dt / steps seconds of the comet's light.
    fragColor = vec4(old + fresh * (30.0 * dt / float(steps)), 1.0);
}
