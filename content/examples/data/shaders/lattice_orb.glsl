// A ray-marched ball of gyroid lattice round a glowing core (Shadertoy form), seen through
// the same camera as the knot beside it: eye and centre are the look-at event's, and the
// field of view is the projection's 40 degrees, so the two sit in one space.
// Event parameters: eye, centre (vec3), metal (the lattice's colour), swell (0..1, the core's
// glow and the lattice's thickness; the show drives it with the kick). iChannel0 is a cube
// map (Channel0=cube:, lamina's generated sky), which the lattice mirrors at grazing angles.
#include "common.glsl"

const vec3 orbCentre = vec3(-1.45, 0.0, 0.0);
const float tanHalfFov = 0.36397;  // tan(20 degrees)

mat3 turn(float t) {
    float a = 0.4 * t, b = 0.27 * t;
    mat3 y = mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a));
    mat3 x = mat3(1.0, 0.0, 0.0, 0.0, cos(b), sin(b), 0.0, -sin(b), cos(b));
    return y * x;
}

// Distance to the lattice (x) and to the core (y), in world units.
vec2 field(vec3 p) {
    vec3 q = turn(iTime) * (p - orbCentre);
    float ball = length(q) - 0.85;
    const float k = 7.0;
    float gyroid = dot(sin(q * k), cos(q.yzx * k)) / k;
    float lattice = max(ball, abs(gyroid) - 0.025 - 0.02 * swell) * 0.7;
    float core = length(q) - 0.3 - 0.06 * swell;
    return vec2(lattice, core);
}

float distanceAt(vec3 p) {
    vec2 d = field(p);
    return min(d.x, d.y);
}

vec3 normalAt(vec3 p) {
    const vec2 e = vec2(0.0015, 0.0);
    return normalize(vec3(distanceAt(p + e.xyy) - distanceAt(p - e.xyy),
                          distanceAt(p + e.yxy) - distanceAt(p - e.yxy),
                          distanceAt(p + e.yyx) - distanceAt(p - e.yyx)));
}

// How open the space is round p along n: 1 in the open, less in the lattice's folds.
float openness(vec3 p, vec3 n) {
    float shade = 0.0;
    for (int i = 1; i <= 4; ++i) {
        float h = 0.04 * float(i);
        shade += (h - distanceAt(p + n * h)) / float(i);
    }
    return clamp(1.0 - 4.0 * shade, 0.0, 1.0);
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 p = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    vec3 forward = normalize(centre - eye);
    vec3 right = normalize(cross(forward, vec3(0.0, 1.0, 0.0)));
    vec3 up = cross(right, forward);
    vec3 dir = normalize(forward + tanHalfFov * (p.x * right + p.y * up));
    vec3 toLight = normalize(vec3(-0.45, 0.75, 0.5));

    vec3 backdrop = mix(vec3(0.05, 0.03, 0.06), vec3(0.01, 0.05, 0.08), 0.5 + 0.5 * dir.y);
    backdrop += vec3(0.2, 0.12, 0.3) * exp(-abs(dir.y + 0.05) * 18.0) * 0.5;

    // Only rays near the ball are marched.
    vec3 toBall = orbCentre - eye;
    float closest = length(toBall - dir * dot(toBall, dir));
    vec3 light = backdrop;
    float coreGlow = 0.0;
    if (closest < 1.0) {
        float t = max(dot(toBall, dir) - 1.0, 0.0);
        bool hit = false;
        for (int i = 0; i < 96 && t < 30.0; ++i) {
            vec2 d = field(eye + dir * t);
            coreGlow += 0.012 / (1.0 + 60.0 * d.y * d.y);
            float step = min(d.x, d.y);
            if (step < 0.0008 * t) { hit = true; break; }
            t += step;
        }
        if (hit) {
            vec3 at = eye + dir * t;
            vec3 n = normalAt(at);
            bool onCore = field(at).y < field(at).x;
            vec3 coreColour = hueWheel(0.08 + 0.05 * sin(iTime)) * (1.5 + 3.0 * swell);
            if (onCore) {
                light = coreColour;
            } else {
                float diffuse = max(dot(n, toLight), 0.0);
                float fresnel = pow(1.0 - max(dot(n, -dir), 0.0), 4.0);
                float shine = pow(max(dot(reflect(dir, n), toLight), 0.0), 40.0);
                vec3 fromCore = normalize(orbCentre - at);
                float coreLight = max(dot(n, fromCore), 0.0) / (1.0 + 8.0 * dot(at - orbCentre, at - orbCentre));
                float open = openness(at, n);
                light = metal * (0.08 + 0.8 * diffuse) * open + vec3(1.0) * shine * open
                      + coreColour * coreLight * 0.9
                      + texture(iChannel0, reflect(dir, n)).rgb * fresnel * 0.6 * open;
            }
        }
        light += hueWheel(0.08) * coreGlow * (0.5 + swell);
    }
    fragColor = vec4(rollOff(light), 1.0);
}
