/*
 * Renders a picture from a TOML recipe by painting onto one Canvas in a fixed order: background,
 * plates, bars, then texts. The draw functions put vector shapes on a transparent cairo Surface as
 * large as the canvas and composite it, so each layer lands over the earlier ones; the background
 * and the glow work pixel by pixel instead. Parsed recipes stay in a cache that lives as long as
 * the program, and the table references passed around point into it.
 */
#include "assets/typography.h"

#include "assets/canvas.h"
#include "assets/content.h"
#include "assets/noise.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace lamina::assets {

namespace {

constexpr double pi = 3.14159265358979323846;

// Parsed once per recipe file; the generators run on one thread.
const toml::table& recipes(const std::string& recipe) {
    // A std::map never moves its entries, so references handed out earlier stay valid when another
    // recipe is added. If reading or parsing throws, nothing is stored and the next call tries
    // again.
    static std::map<std::string, toml::table> tables;
    auto found = tables.find(recipe);
    if (found == tables.end())
        found = tables.emplace(recipe, toml::parse(contentText(recipe), std::string_view(recipe))).first;
    return found->second;
}

// A missing key, a value that is not an array, or an array without exactly three entries gives the
// fallback; an entry that is not a number counts as 0.
Rgb rgbOf(const toml::node_view<const toml::node>& node, Rgb fallback) {
    const toml::array* a = node.as_array();
    if (!a || a->size() != 3) return fallback;
    return {a->get(0)->value_or(0.0), a->get(1)->value_or(0.0), a->get(2)->value_or(0.0)};
}

// The first picture with a matching name wins. The returned reference points into the cache of
// recipes().
const toml::table& pictureRecipe(const std::string& file, const std::string& recipe) {
    if (const toml::array* pictures = recipes(recipe)["picture"].as_array())
        for (const toml::node& node : *pictures)
            if (const toml::table* t = node.as_table(); t && (*t)["file"].value_or(std::string()) == file) return *t;
    throw std::runtime_error("no typography recipe for " + file + " in " + recipe);
}

// Owns a cairo surface and its context. The member order matters: cr is created from surface, so
// surface must be declared first. Copying is deleted because two owners would destroy the same
// handles twice.
struct Surface {
    cairo_surface_t* surface;
    cairo_t* cr;
    Surface(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {
        cairo_font_options_t* options = cairo_font_options_create();
        // Fixed rendering options, whatever the machine's font configuration says.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // Without hinting, outlines and advances scale smoothly instead of snapping to the pixel
        // grid, so the widths textPath() measures match the outline it lays down.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// Puts the text's outline into the current path, placed by its anchor, alignment and baseline.
void textPath(cairo_t* cr, const std::string& font, const toml::table& t) {
    const std::string text = t["text"].value_or(std::string());
    cairo_select_font_face(cr, font.c_str(), t["italic"].value_or(false) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           t["bold"].value_or(false) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Face and size must be set before measuring, since the extents depend on both.
    cairo_set_font_size(cr, t["size"].value_or(24.0));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const std::string align = t["align"].value_or(std::string("left"));
    double x = t["x"].value_or(0.0);
    // Alignment uses the advance width: with x = 100 and an advance of 60, "center" starts at 70
    // and "right" at 40. Any other value starts at x itself.
    if (align == "center") x -= extents.x_advance / 2;
    if (align == "right") x -= extents.x_advance;
    cairo_new_path(cr);
    cairo_move_to(cr, x, t["y"].value_or(0.0));
    cairo_text_path(cr, text.c_str());
}

// Paints the glow first, then the outline, then the fill, so the letters stay crisp on top of
// their own blur.
void drawText(Canvas& canvas, const std::string& font, const toml::table& t) {
    const Rgb colour = rgbOf(t["colour"], {1, 1, 1});
    const double alpha = t["alpha"].value_or(1.0);
    if (t.contains("glow")) {
        Surface mask(canvas.width, canvas.height);
        textPath(mask.cr, font, t);
        cairo_set_source_rgb(mask.cr, 1, 1, 1);
        // The fill keeps the path so that the stroke can widen the same letters; half of
        // glow_spread falls outside the edge, 2 pixels for the default of 4.
        cairo_fill_preserve(mask.cr);
        cairo_set_line_width(mask.cr, t["glow_spread"].value_or(4.0));
        cairo_stroke(mask.cr);
        Canvas shape(canvas.width, canvas.height);
        compositeCairo(shape, mask.surface);
        const Canvas soft = blurred(shape, t["glow_radius"].value_or(8));
        const Rgb glow = rgbOf(t["glow"], {1, 1, 1});
        const double strength = t["glow_strength"].value_or(1.0);
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x) {
                // Only the alpha of the blurred shape is used; the colour comes from the recipe. A
                // strength above 1 thickens the halo, and the cap keeps alpha valid: 0.6 at
                // strength 2 becomes 1.
                const double a = std::min(1.0, soft.rgba[(static_cast<size_t>(y) * canvas.width + x) * 4 + 3] * strength);
                if (a > 0) canvas.over(x, y, glow, a);
            }
    }
    Surface s(canvas.width, canvas.height);
    textPath(s.cr, font, t);
    if (t.contains("outline")) {
        const Rgb outline = rgbOf(t["outline"], {0, 0, 0});
        cairo_set_source_rgba(s.cr, outline.r, outline.g, outline.b, alpha);
        cairo_set_line_width(s.cr, t["outline_width"].value_or(3.0));
        cairo_set_line_join(s.cr, CAIRO_LINE_JOIN_ROUND);
        // The stroke is centred on the letter edge and the fill then covers its inner half, so a
        // width of 3 shows about 1.5 pixels around opaque letters.
        cairo_stroke_preserve(s.cr);
    }
    cairo_set_source_rgba(s.cr, colour.r, colour.g, colour.b, alpha);
    cairo_fill(s.cr);
    compositeCairo(canvas, s.surface);
}

void drawBar(Canvas& canvas, const toml::table& b) {
    Surface s(canvas.width, canvas.height);
    const Rgb colour = rgbOf(b["colour"], {1, 1, 1});
    const double x = b["x"].value_or(0.0), y = b["y"].value_or(0.0), w = b["w"].value_or(10.0), h = b["h"].value_or(2.0);
    // The gradient spans exactly the bar, with full alpha at its middle. With x = 100, w = 200 and
    // fade_left, alpha rises from 0 at 100 to full at 200.
    cairo_pattern_t* fade = cairo_pattern_create_linear(x, 0, x + w, 0);
    const double a = b["alpha"].value_or(1.0);
    cairo_pattern_add_color_stop_rgba(fade, 0, colour.r, colour.g, colour.b, b["fade_left"].value_or(false) ? 0.0 : a);
    cairo_pattern_add_color_stop_rgba(fade, 0.5, colour.r, colour.g, colour.b, a);
    cairo_pattern_add_color_stop_rgba(fade, 1, colour.r, colour.g, colour.b, b["fade_right"].value_or(false) ? 0.0 : a);
    cairo_set_source(s.cr, fade);
    cairo_rectangle(s.cr, x, y, w, h);
    cairo_fill(s.cr);
    cairo_pattern_destroy(fade);
    compositeCairo(canvas, s.surface);
}

// The stacked translucent plates of the show's emblem, seen at an angle, centred at (cx, cy).
void drawPlates(Canvas& canvas, const toml::table& p) {
    Surface s(canvas.width, canvas.height);
    cairo_t* cr = s.cr;
    const double cx = p["x"].value_or(400.0), cy = p["y"].value_or(300.0), scale = p["scale"].value_or(1.0);
    const int count = p["count"].value_or(9);
    const Rgb low = rgbOf(p["colour_low"], {0.2, 0.4, 1.0}), high = rgbOf(p["colour_high"], {1.0, 0.5, 0.8});
    for (int i = 0; i < count; ++i) {
        // Runs from 0 for the lowest plate to 1 for the highest; the max() avoids dividing by zero
        // when there is a single plate, which gets colour_low.
        const double t = static_cast<double>(i) / std::max(1, count - 1);
        const double turn = 0.16 * i;
        cairo_save(cr);
        // Plates are drawn from the bottom up so that higher ones overlap lower ones. With 9
        // plates at scale 1, the first sits 72 pixels below cy and the last 56 above.
        cairo_translate(cr, cx, cy + (count / 2.0 - i) * 16 * scale);
        cairo_scale(cr, scale, scale * 0.42);
        // Cairo applies the latest transform to the points first: the plate turns in its own
        // plane, is then flattened to 0.42 of its height, and is moved into place last. Swapping
        // the calls would skew it.
        cairo_rotate(cr, turn);
        const double w = 120, h = 75, r = 22;
        cairo_new_path(cr);
        // Four quarter circles in order of rising angle; cairo_arc joins each to the end of the
        // previous one with a straight line, which makes the sides of the rounded rectangle.
        cairo_arc(cr, w - r, h - r, r, 0, pi / 2);
        cairo_arc(cr, -w + r, h - r, r, pi / 2, pi);
        cairo_arc(cr, -w + r, -h + r, r, pi, 3 * pi / 2);
        cairo_arc(cr, w - r, -h + r, r, 3 * pi / 2, 2 * pi);
        cairo_close_path(cr);
        cairo_restore(cr);
        const Rgb c = mix(low, high, t);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.22);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, std::min(1.0, c.r + 0.3), std::min(1.0, c.g + 0.3), std::min(1.0, c.b + 0.3), 0.85);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    }
    compositeCairo(canvas, s.surface);
}

void drawBackground(Canvas& canvas, const toml::table& r) {
    const Rgb top = rgbOf(r["background_top"], {0, 0, 0}), bottom = rgbOf(r["background_bottom"], {0, 0, 0});
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const double v = static_cast<double>(y) / canvas.height;
            const double grain = 0.015 * noise2(x / 3.0, y / 3.0, 91);
            // Darkens with the square of the distance from the middle: 1 at the centre and about
            // 0.66 in the corners, where 0.707 * 1.4 is about 0.99. The grain is added afterwards
            // and so is not dimmed.
            const double vignette = 1.0 - 0.35 * std::pow(std::hypot(x / static_cast<double>(canvas.width) - 0.5, v - 0.5) * 1.4, 2.0);
            canvas.set(x, y, mix(top, bottom, v) * vignette + Rgb{grain, grain, grain});
        }
}

}  // namespace

// Keeps the order of the recipe; a picture without a file name yields an empty string.
std::vector<std::string> typographyFiles() {
    std::vector<std::string> files;
    if (const toml::array* pictures = recipes("credits.toml")["picture"].as_array())
        for (const toml::node& node : *pictures)
            if (const toml::table* t = node.as_table()) files.push_back((*t)["file"].value_or(std::string()));
    return files;
}

Image typographyPicture(const std::string& file) { return typographyPicture(file, "credits.toml"); }

Image typographyPicture(const std::string& file, const std::string& recipe) {
    const toml::table& r = pictureRecipe(file, recipe);
    // The font is set once at the top level of the recipe file and shared by its pictures.
    const std::string font = recipes(recipe)["font"].value_or(std::string("DejaVu Sans"));
    Canvas canvas(r["width"].value_or(512), r["height"].value_or(512));
    if (r.contains("background_top")) drawBackground(canvas, r);
    if (const toml::array* plates = r["plates"].as_array())
        for (const toml::node& node : *plates) drawPlates(canvas, *node.as_table());
    if (const toml::array* bars = r["bar"].as_array())
        for (const toml::node& node : *bars) drawBar(canvas, *node.as_table());
    if (const toml::array* texts = r["text"].as_array())
        for (const toml::node& node : *texts) drawText(canvas, font, *node.as_table());
    // Selects the pixel format of the result: "opaque" gives RGB without alpha, "add"
    // premultiplied RGBA, and any other value plain RGBA.
    const std::string blend = r["blend"].value_or(std::string("alpha"));
    if (blend == "opaque") return toRgb(canvas);
    if (blend == "add") return toRgbaPremultiplied(canvas);
    return toRgba(canvas);
}

}  // namespace lamina::assets
