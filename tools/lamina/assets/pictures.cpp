#include "assets/pictures.h"

#include "assets/canvas.h"
#include "assets/content.h"
#include "assets/noise.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lamina::assets {

namespace {

constexpr double pi = 3.14159265358979323846;

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Rgb rgbOf(const toml::node_view<const toml::node>& node, Rgb fallback) {
    const toml::array* a = node.as_array();
    if (!a || a->size() != 3) return fallback;
    return {a->get(0)->value_or(0.0), a->get(1)->value_or(0.0), a->get(2)->value_or(0.0)};
}

const toml::table& sphereMapRecipes() {
    static const toml::table recipes = toml::parse(contentText("spheremaps.toml"), std::string_view("spheremaps.toml"));
    return recipes;
}

const toml::table& sphereMapRecipe(const std::string& file) {
    if (const toml::array* maps = sphereMapRecipes()["spheremap"].as_array())
        for (const toml::node& node : *maps)
            if (const toml::table* t = node.as_table(); t && (*t)["file"].value_or(std::string()) == file) return *t;
    throw std::runtime_error("no sphere map recipe for " + file);
}

}  // namespace

std::vector<std::string> sphereMapFiles() {
    std::vector<std::string> files;
    if (const toml::array* maps = sphereMapRecipes()["spheremap"].as_array())
        for (const toml::node& node : *maps)
            if (const toml::table* t = node.as_table()) files.push_back((*t)["file"].value_or(std::string()));
    return files;
}

Image sphereMap(const std::string& file) {
    const toml::table& r = sphereMapRecipe(file);
    const int size = r["size"].value_or(256);
    const Rgb base = rgbOf(r["base"], {0, 0, 0});
    const Rgb ambient = rgbOf(r["ambient"], {0, 0, 0});
    const Rgb zenith = rgbOf(r["zenith"], {0, 0, 0}), horizon = rgbOf(r["horizon"], {0, 0, 0});
    const Rgb ground = rgbOf(r["ground"], {0, 0, 0});
    const double reflect = r["reflect"].value_or(0.0);
    const double streaks = r["streaks"].value_or(0.0);
    const double clouds = r["clouds"].value_or(0.0);
    const Rgb rim = rgbOf(r["rim"], {0, 0, 0});
    const double rimPower = r["rim_power"].value_or(3.0);
    const double iridescence = r["iridescence"].value_or(0.0);
    const bool glowOutside = r["outside"].value_or(std::string("edge")) == "glow";
    const auto seed = static_cast<uint32_t>(r["seed"].value_or(1));
    struct Light {
        double x, y, z;
        Rgb colour;
        double diffuse, specular, shininess;
    };
    std::vector<Light> lights;
    if (const toml::array* ls = r["light"].as_array())
        for (const toml::node& node : *ls) {
            const toml::table& l = *node.as_table();
            const Rgb d = rgbOf(l["direction"], {0, 0, 1});
            const double n = std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b);
            lights.push_back({d.r / n, d.g / n, d.b / n, rgbOf(l["colour"], {1, 1, 1}), l["diffuse"].value_or(0.0),
                              l["specular"].value_or(0.0), l["shininess"].value_or(20.0)});
        }

    auto shade = [&](double x, double y) {
        const double z = std::sqrt(std::max(0.0, 1 - x * x - y * y));
        // Reflection of the view direction (0, 0, 1) about the normal (x, y, z).
        const double rx = 2 * z * x, ry = 2 * z * y, rz = 2 * z * z - 1;
        Rgb env = ry >= 0 ? mix(horizon, zenith, smoothstep(0.0, 0.8, ry)) : mix(horizon, ground, smoothstep(0.0, 0.6, -ry));
        if (streaks > 0) {
            const double band = 0.5 + 0.5 * std::sin(ry * 9.0 + 1.2 * noise1(rx * 2.0, seed));
            env = env * (1.0 - streaks + streaks * std::pow(band, 2.0) * 1.8);
        }
        if (clouds > 0) {
            const double c = 0.5 + 0.5 * fbm3(rx * 2.2, ry * 2.2, rz * 2.2, 5, 0.55, seed);
            env = env * (1.0 - clouds + clouds * 2.0 * c);
        }
        Rgb c = ambient + env * reflect;
        for (const Light& l : lights) {
            const double nl = x * l.x + y * l.y + z * l.z;
            c = c + base * l.colour * (l.diffuse * std::max(0.0, nl));
            const double rl = rx * l.x + ry * l.y + rz * l.z;
            c = c + l.colour * (l.specular * std::pow(std::max(0.0, rl), l.shininess));
        }
        c = c + rim * std::pow(1 - z, rimPower);
        if (iridescence > 0) {
            const double phase = 6.0 * z + 3.0 * fbm3(x * 2, y * 2, z * 2, 3, 0.5, seed + 5);
            c = c + Rgb{0.5 + 0.5 * std::sin(phase), 0.5 + 0.5 * std::sin(phase + 2.1), 0.5 + 0.5 * std::sin(phase + 4.2)} *
                        (iridescence * std::pow(1 - z, 1.5));
        }
        return c;
    };

    Canvas canvas(size, size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // Row 0 is the reflection pointing down (see the header).
            double x = 2.0 * (px + 0.5) / size - 1.0, y = 2.0 * (py + 0.5) / size - 1.0;
            // A glowing ball is also a sprite (billboards show the whole square), so it stays
            // inside 0.8 of the picture and its glow is nearly black where the square ends.
            const double ball = glowOutside ? 0.8 : 0.995;
            const double radius = std::sqrt(x * x + y * y);
            Rgb c;
            if (radius < ball) {
                c = glowOutside ? shade(x / ball, y / ball) : shade(x, y);
            } else {
                const Rgb edge = shade(x / radius * 0.995, y / radius * 0.995);  // the rim's colour
                c = glowOutside ? edge * std::exp(-(radius - ball) * 18.0) : edge;
            }
            canvas.set(px, py, c);
        }
    return toRgb(canvas);
}

Image sandTexture() {
    const int size = 512;
    Canvas canvas(size, size);
    Rng rng(0x5A4D);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = x / 64.0, v = y / 64.0;
            const double dunes = fbm2Periodic(u, v, 8, 5, 0.55, 11);
            const double ripples = std::sin((u * 6.2832 * 2 + 1.5 * fbm2Periodic(u, v, 8, 3, 0.5, 12)) * 2.0);
            const double grain = fbm2Periodic(x / 2.0, y / 2.0, 256, 2, 0.6, 13);
            const double t = 0.55 + 0.25 * dunes + 0.07 * ripples + 0.12 * grain;
            Rgb c = mix(Rgb{0.45, 0.33, 0.2}, Rgb{0.98, 0.86, 0.62}, std::clamp(t, 0.0, 1.0));
            canvas.set(x, y, c);
        }
    // Scattered darker and brighter grains, wrapped so the picture still tiles.
    for (int i = 0; i < 9000; ++i) {
        const int x = rng.integer(0, size - 1), y = rng.integer(0, size - 1);
        const double k = rng.range(0.55, 1.35);
        float* p = canvas.at(x, y);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(std::min(1.0, p[c] * k));
    }
    return toRgb(canvas);
}

Image glossTexture() {
    const int size = 512;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            const double d = u * 0.8 + v * 0.6 + 0.06 * fbm2Periodic(u * 4, v * 4, 4, 3, 0.5, 21);
            double sheen = 0;
            const double centres[] = {0.25, 0.62, 0.95, 1.2};
            const double widths[] = {0.05, 0.11, 0.03, 0.08};
            for (int k = 0; k < 4; ++k) sheen += std::exp(-std::pow((d - centres[k]) / widths[k], 2.0));
            const Rgb baseColour = mix(Rgb{0.05, 0.07, 0.14}, Rgb{0.18, 0.1, 0.25}, v);
            const Rgb tint = mix(Rgb{0.6, 0.95, 1.0}, Rgb{1.0, 0.75, 0.95}, u);
            canvas.set(x, y, baseColour + tint * (0.9 * sheen));
        }
    return toRgb(canvas);
}

Image fraktalPicture() {
    const int size = 512;
    Canvas canvas(size, size);
    const double cx = -0.7453, cy = 0.1127, span = 0.0125;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double x0 = cx + span * ((px + 0.5) / size - 0.5), y0 = cy + span * ((py + 0.5) / size - 0.5);
            double x = 0, y = 0;
            int n = 0;
            const int limit = 400;
            while (n < limit && x * x + y * y < 256) {
                const double t = x * x - y * y + x0;
                y = 2 * x * y + y0;
                x = t;
                ++n;
            }
            Rgb c{0.02, 0.01, 0.04};
            if (n < limit) {
                const double smoothN = n + 1 - std::log2(std::log2(x * x + y * y) / 2);
                const double t = smoothN * 0.045;
                c = Rgb{0.5 + 0.5 * std::cos(6.2832 * (t + 0.0)), 0.5 + 0.5 * std::cos(6.2832 * (t + 0.15)),
                        0.5 + 0.5 * std::cos(6.2832 * (t + 0.3))} *
                    (0.35 + 0.65 * std::min(1.0, smoothN / 40));
            }
            canvas.set(px, py, c);
        }
    return toRgb(canvas);
}

Image paintbrushMask() {
    // One horizontal dab: bristle streaks inside a soft, ragged outline on black. The scene
    // multiplies the trail colour by it.
    const int size = 256;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            const double thickness = 0.30 + 0.05 * noise1(u * 5, 31) - 0.08 * (u - 0.3) * (u - 0.3);
            const double edgeY = 1 - smoothstep(thickness - 0.06, thickness, std::fabs(v - 0.5 - 0.03 * noise1(u * 3, 32)));
            const double start = 0.08 + 0.05 * noise1(v * 14, 33), end = 0.9 + 0.06 * noise1(v * 22, 34);
            const double edgeX = smoothstep(start, start + 0.1, u) * (1 - smoothstep(end - 0.25, end, u));
            const double bristles = 0.55 + 0.45 * noise2(u * 3, v * 90, 35);
            const double dry = smoothstep(0.2, 0.75, noise2(u * 9, v * 40, 36) + 0.9 - u * 0.6);
            const double value = std::clamp(edgeY * edgeX * bristles * (0.35 + 0.65 * dry) * 1.25, 0.0, 1.0);
            canvas.set(x, y, Rgb{value, value, value});
        }
    return toRgb(canvas);
}

std::vector<Image> mountainTiles() {
    // One 4096 x 512 dusk panorama cut into eight tiles; each tile's last column continues into
    // the next tile's first, and the top rows are the flat zenith colour. Four ridges from far (pale, snowy) to near (dark, wooded), with mist
    // in the valleys between them.
    const int width = 4096, height = 512;
    Canvas canvas(width, height);
    const Rgb skyTop{panoramaZenith[0] / 255.0, panoramaZenith[1] / 255.0, panoramaZenith[2] / 255.0};
    const Rgb skyMid{0.20, 0.18, 0.42}, skyLow{1.0, 0.58, 0.36};
    const double sunX = 2650, sunY = 250;
    Rng rng(0xF7E11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double v = static_cast<double>(y) / height;
            Rgb c = v < 0.3 ? mix(skyTop, skyMid, smoothstep(0.0, 0.3, v)) : mix(skyMid, skyLow, smoothstep(0.3, 0.6, v));
            const double dx = x - sunX, dy = y - sunY;
            const double d = std::sqrt(dx * dx + dy * dy * 2.0);
            c = c + Rgb{1.0, 0.65, 0.35} * (0.6 * std::exp(-d / 320.0)) + Rgb{1.0, 0.96, 0.85} * (1 - smoothstep(30, 33, d));
            const double cloud = fbm2Periodic(x / 420.0, y / 38.0, 1 << 20, 5, 0.5, 41);
            c = mix(c, Rgb{1.0, 0.55, 0.5} * (0.35 + 0.7 * v), 0.45 * smoothstep(0.1, 0.45, cloud) * smoothstep(0.18, 0.4, v));
            // Towards the top the sky settles to the flat zenith colour (the sun's glow too),
            // which the screen's rows above the panorama share.
            c = mix(skyTop, c, smoothstep(0.01, 0.2, v));
            canvas.set(x, y, c);
        }
    for (int i = 0; i < 900; ++i) {
        const int x = rng.integer(0, width - 1), y = rng.integer(0, 170);
        const double b = rng.range(0.25, 1.0) * (1 - y / 180.0) * smoothstep(6.0, 40.0, y);
        canvas.over(x, y, Rgb{1, 1, 0.95}, b);
    }
    struct Layer {
        double base, amplitude, scale;
        Rgb colour, mist;
        double snow, trees;
        uint32_t seed;
    };
    const Layer layers[] = {
        {340, 210, 520, {0.50, 0.47, 0.66}, {0.95, 0.62, 0.55}, 0.55, 0, 51},
        {385, 170, 380, {0.33, 0.28, 0.48}, {0.78, 0.50, 0.55}, 0.65, 0, 52},
        {440, 120, 260, {0.17, 0.14, 0.27}, {0.55, 0.38, 0.48}, 2.0, 0.4, 53},
        {495, 70, 170, {0.05, 0.045, 0.09}, {0.30, 0.22, 0.32}, 2.0, 1.0, 54},
    };
    auto ridgeHeight = [](const Layer& l, double x) {
        const double n = std::clamp(1.9 * fbm1(x / l.scale, 6, 0.5, l.seed), -1.0, 1.0);
        const double ridged = 1 - std::fabs(n);
        const double broad = std::clamp(0.5 + 0.9 * fbm1(x / (2.5 * l.scale), 3, 0.5, l.seed + 7), 0.0, 1.0);
        return 0.6 * ridged * ridged + 0.4 * broad;
    };
    for (const Layer& l : layers) {
        for (int x = 0; x < width; ++x) {
            double top = l.base - l.amplitude * ridgeHeight(l, x);
            if (l.trees > 0) {
                // Conifer tips: narrow spikes of random height along the ridge.
                const double cell = x / 7.0;
                const double f = cell - std::floor(cell);
                const double h = 0.5 + 0.5 * noise1(std::floor(cell) * 0.37, l.seed + 11);
                top -= l.trees * 16 * h * (1 - std::fabs(2 * f - 1));
            }
            const double slope = l.amplitude * (ridgeHeight(l, x + 3) - ridgeHeight(l, x - 3)) / 6.0;
            const double light = std::clamp(1.0 + 0.9 * slope * (x < sunX ? 1.0 : -1.0), 0.55, 1.6);
            for (int y = std::max(0, static_cast<int>(top) - 1); y < height; ++y) {
                const double coverage = std::clamp(y + 1 - top, 0.0, 1.0);
                const double below = y - top;                      // pixels under the ridge line
                const double altitude = (l.base - y) / l.amplitude;  // 0 at the layer's base, 1 at its highest
                const double texture = fbm3(x / 40.0, y / 40.0, l.seed, 4, 0.55, l.seed + 3);
                // The ridge's slope lights the rock near the crest; lower down, the rock's own
                // relief does.
                const double facet = fbm3((x + 2) / 30.0, y / 55.0, l.seed, 3, 0.5, l.seed + 4) -
                                     fbm3((x - 2) / 30.0, y / 55.0, l.seed, 3, 0.5, l.seed + 4);
                const double near = std::exp(-below / 45.0);
                const double shade = 1.0 + (light - 1.0) * near + 2.2 * facet * (x < sunX ? 1.0 : -1.0);
                Rgb c = l.colour * (std::clamp(shade, 0.5, 1.6) * (0.9 + 0.3 * texture));
                const double snow = smoothstep(l.snow, l.snow + 0.08, altitude + 0.12 * texture) * smoothstep(-2, 3, 40 - below);
                c = mix(c, Rgb{0.92, 0.88, 0.95} * (0.7 + 0.3 * std::clamp(shade, 0.5, 1.4)), 0.85 * snow);
                // Mist gathers towards each layer's base.
                c = mix(c, l.mist, 0.75 * smoothstep(0.35, -0.15, altitude + 0.1 * texture));
                canvas.over(x, y, c, coverage);
            }
        }
    }
    std::vector<Image> tiles;
    const Image whole = toRgb(canvas);
    for (int k = 0; k < 8; ++k) {
        Image tile(512, 512, 3);
        for (int y = 0; y < 512; ++y)
            std::copy(whole.at(512 * k, y), whole.at(512 * k, y) + 512 * 3, tile.at(0, y));
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

Image furTexture() {
    const int size = 256;
    Canvas canvas(size, size);
    Rng rng(0xF0F0);
    for (int i = 0; i < 2200; ++i) {
        const double cx = rng.range(0, size), cy = rng.range(0, size);
        const double radius = rng.range(0.9, 2.1);
        const Rgb colour = mix(Rgb{0.85, 0.72, 0.55}, Rgb{1.0, 0.98, 0.92}, rng.unit());
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = static_cast<int>(std::floor(cx)) + dx, y = static_cast<int>(std::floor(cy)) + dy;
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double a = 1 - smoothstep(radius - 0.7, radius + 0.3, d);
                if (a > 0) canvas.over((x + size) % size, (y + size) % size, colour * (1 - 0.3 * d / radius), a);
            }
    }
    return toRgba(canvas);
}

Image finTexture() {
    // Row 0 is the fin's root on the sphere, the bottom row its tip.
    const int size = 256;
    Canvas canvas(size, size);
    Rng rng(0xF1F1);
    for (int i = 0; i < 150; ++i) {
        const double x0 = rng.range(0, size);
        const double length = rng.range(0.55, 1.0) * size;
        const double width = rng.range(1.0, 2.4);
        const double bend = rng.range(-18, 18), phase = rng.range(0, 6.28);
        const Rgb colour = mix(Rgb{0.8, 0.66, 0.5}, Rgb{1.0, 0.97, 0.9}, rng.unit());
        for (int y = 0; y < static_cast<int>(length); ++y) {
            const double t = y / length;
            const double cx = x0 + bend * t * t + 2.0 * std::sin(phase + t * 5);
            const double w = width * (1 - 0.75 * t);
            const double fade = 1 - t * t;
            for (int x = static_cast<int>(cx - w - 2); x <= static_cast<int>(cx + w + 2); ++x) {
                if (x < 0 || x >= size) continue;
                const double a = (1 - smoothstep(w - 0.5, w + 0.5, std::fabs(x + 0.5 - cx))) * fade;
                if (a > 0) canvas.over(x, y, colour * (0.75 + 0.25 * (1 - t)), a);
            }
        }
    }
    return toRgba(canvas);
}

Image fractalOverlay() {
    const int size = 512;
    Canvas canvas(size, size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double x = 3.2 * ((px + 0.5) / size - 0.5), y = 3.2 * ((py + 0.5) / size - 0.5);
            int n = 0;
            const int limit = 120;
            while (n < limit && x * x + y * y < 64) {
                const double t = x * x - y * y - 0.8;
                y = 2 * x * y + 0.156;
                x = t;
                ++n;
            }
            if (n == limit) {
                canvas.set(px, py, Rgb{1, 1, 1}, 0.9);
                continue;
            }
            const double s = (n + 1 - std::log2(std::log2(x * x + y * y) / 2)) / 30.0;
            const double a = std::clamp(s, 0.0, 1.0);
            canvas.set(px, py, mix(Rgb{0.2, 0.5, 1.0}, Rgb{1.0, 0.9, 0.7}, a), a);
        }
    return toRgba(canvas);
}

Image glowSprite() {
    const int size = 256;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot((x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5) * 2;
            const double a = std::clamp(std::exp(-d * d * 5) * (1 - smoothstep(0.85, 1.0, d)) + 0.4 * std::exp(-d * d * 60), 0.0, 1.0);
            canvas.set(x, y, Rgb{1, 1, 1}, a);
        }
    return toRgba(canvas);
}

Image marbleTexture() {
    const int size = 256;
    Canvas canvas(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = x / 64.0, v = y / 64.0;
            const double turbulence = fbm2Periodic(u, v, 4, 6, 0.55, 61);
            const double vein = std::pow(std::fabs(std::sin((u + v) * pi / 2 * 2 + 5 * turbulence)), 0.35);
            canvas.set(x, y, mix(Rgb{0.25, 0.28, 0.36}, Rgb{0.93, 0.92, 0.96}, vein));
        }
    return toRgb(canvas);
}

Image penguinPicture() {
    const int size = 512;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // Sky and sun.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 300);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.35, 0.55, 0.85);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.85, 0.92, 1.0);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 1.0, 0.97, 0.8);
    cairo_arc(cr, 400, 90, 38, 0, 2 * pi);
    cairo_fill(cr);
    // Far icebergs.
    cairo_set_source_rgb(cr, 0.78, 0.88, 0.97);
    cairo_move_to(cr, 0, 300);
    cairo_line_to(cr, 40, 230);
    cairo_line_to(cr, 90, 250);
    cairo_line_to(cr, 130, 205);
    cairo_line_to(cr, 200, 300);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, 300, 300);
    cairo_line_to(cr, 350, 245);
    cairo_line_to(cr, 380, 262);
    cairo_line_to(cr, 430, 220);
    cairo_line_to(cr, 512, 300);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Sea and the ice floe.
    cairo_set_source_rgb(cr, 0.12, 0.32, 0.55);
    cairo_rectangle(cr, 0, 298, size, 214);
    cairo_fill(cr);
    cairo_pattern_t* ice = cairo_pattern_create_linear(0, 330, 0, 512);
    cairo_pattern_add_color_stop_rgb(ice, 0, 0.97, 0.99, 1.0);
    cairo_pattern_add_color_stop_rgb(ice, 1, 0.75, 0.85, 0.95);
    cairo_set_source(cr, ice);
    cairo_move_to(cr, -10, 360);
    cairo_curve_to(cr, 120, 330, 380, 345, 522, 335);
    cairo_line_to(cr, 522, 522);
    cairo_line_to(cr, -10, 522);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(ice);

    auto penguin = [&](double x, double y, double s, double lean) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, lean);
        cairo_scale(cr, s, s);
        // Shadow.
        cairo_save(cr);
        cairo_scale(cr, 1, 0.25);
        cairo_set_source_rgba(cr, 0.2, 0.3, 0.5, 0.3);
        cairo_arc(cr, 8, 0, 36, 0, 2 * pi);
        cairo_fill(cr);
        cairo_restore(cr);
        // Feet.
        cairo_set_source_rgb(cr, 0.98, 0.55, 0.1);
        for (double fx : {-12.0, 12.0}) {
            cairo_save(cr);
            cairo_translate(cr, fx, -2);
            cairo_scale(cr, 1, 0.45);
            cairo_arc(cr, 0, 0, 11, 0, 2 * pi);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        // Body.
        cairo_save(cr);
        cairo_translate(cr, 0, -55);
        cairo_scale(cr, 0.72, 1);
        cairo_set_source_rgb(cr, 0.08, 0.09, 0.14);
        cairo_arc(cr, 0, 0, 52, 0, 2 * pi);
        cairo_fill(cr);
        cairo_restore(cr);
        // Flippers.
        for (double side : {-1.0, 1.0}) {
            cairo_save(cr);
            cairo_translate(cr, side * 34, -62);
            cairo_rotate(cr, side * 0.35);
            cairo_scale(cr, 0.28, 1);
            cairo_set_source_rgb(cr, 0.06, 0.07, 0.12);
            cairo_arc(cr, 0, 0, 32, 0, 2 * pi);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        // Belly.
        cairo_save(cr);
        cairo_translate(cr, 0, -48);
        cairo_scale(cr, 0.55, 0.85);
        cairo_set_source_rgb(cr, 0.98, 0.98, 0.96);
        cairo_arc(cr, 0, 0, 46, 0, 2 * pi);
        cairo_fill(cr);
        cairo_restore(cr);
        // Head.
        cairo_set_source_rgb(cr, 0.08, 0.09, 0.14);
        cairo_arc(cr, 0, -112, 27, 0, 2 * pi);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.98, 0.98, 0.96);
        for (double side : {-1.0, 1.0}) {
            cairo_arc(cr, side * 10, -115, 8, 0, 2 * pi);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        for (double side : {-1.0, 1.0}) {
            cairo_arc(cr, side * 9, -115, 3.5, 0, 2 * pi);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (double side : {-1.0, 1.0}) {
            cairo_arc(cr, side * 9 + 1.2, -116.5, 1.2, 0, 2 * pi);
            cairo_fill(cr);
        }
        // Beak.
        cairo_set_source_rgb(cr, 0.98, 0.6, 0.1);
        cairo_move_to(cr, -8, -104);
        cairo_line_to(cr, 8, -104);
        cairo_line_to(cr, 0, -90);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    penguin(300, 392, 0.55, 0.05);
    penguin(360, 398, 0.45, -0.08);
    penguin(95, 440, 0.9, -0.06);
    penguin(215, 470, 1.15, 0.03);
    penguin(395, 488, 1.0, 0.1);
    // A little one.
    penguin(150, 478, 0.5, 0.15);
    // Snowflakes.
    Rng rng(0x9E6);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    for (int i = 0; i < 90; ++i) {
        cairo_arc(cr, rng.range(0, size), rng.range(0, 330), rng.range(1.0, 2.6), 0, 2 * pi);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    Canvas canvas(size, size);
    compositeCairo(canvas, surface);
    cairo_surface_destroy(surface);
    return toRgb(canvas);
}

}  // namespace lamina::assets
