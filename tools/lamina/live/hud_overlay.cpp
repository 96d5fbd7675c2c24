#include "live/hud_overlay.h"

#include "live/utf8_text.h"
#include "platform/gl_api.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace lamina {

HudContent overlayShown(HudContent content, bool hudOn) {
    if (!hudOn) {
        content.lines.clear();
        content.bars.clear();
    }
    return content;
}
namespace {

const char* const fontFamily = "DejaVu Sans Mono";
constexpr double fontSize = 14.0;     // pixels
constexpr int margin = 8;             // from the window's top-left corner to the panel
constexpr int padding = 6;            // inside the panel and the banner
constexpr int barWidth = 3;
constexpr int barPitch = 4;
constexpr int barStripHeight = 28;
constexpr int barGap = 4;             // between the last line and the bar strip
constexpr int maxTextureSide = 4096;  // a runaway line or line count is cut, not a GL error

// Valid UTF-8 without control characters, which the font has no glyphs for.
std::string printable(const std::string& text) {
    std::string out = validUtf8(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// The banner's rows: one per '\n' (none for trailing ones), each cut into pieces of at most
// `columns` characters.
std::vector<std::string> bannerRows(const std::string& banner, int columns) {
    std::vector<std::string> rows;
    size_t length = banner.size();
    while (length > 0 && (banner[length - 1] == '\n' || banner[length - 1] == '\r')) --length;
    size_t start = 0;
    while (start <= length) {
        size_t end = std::min(banner.find('\n', start), length);
        std::string line = printable(banner.substr(start, end - start));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        size_t rowStart = 0;
        int count = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            bool lead = i == line.size() || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
            if (!lead) continue;
            if (count == columns || i == line.size()) {
                rows.push_back(line.substr(rowStart, i - rowStart));
                rowStart = i;
                count = 0;
            }
            ++count;
        }
        start = end + 1;
    }
    return rows;
}

void setFont(cairo_t* cr) {
    cairo_select_font_face(cr, fontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void showRows(cairo_t* cr, const std::vector<std::string>& rows, double top, int lineHeight,
              double ascent) {
    for (size_t i = 0; i < rows.size(); ++i) {
        cairo_move_to(cr, padding, top + padding + ascent + static_cast<double>(i) * lineHeight);
        cairo_show_text(cr, rows[i].c_str());
    }
}

// The state draw() changes and cannot leave to glPushAttrib/glPushClientAttrib: matrices are
// read and loaded back rather than pushed, so a caller deep in a matrix stack cannot make the
// push overflow and the pop take the caller's matrix.
struct SavedState {
    GLint activeUnit = GL_TEXTURE0;
    GLint texture2d = 0;  // unit 0
    GLint program = 0;
    GLint unpackBuffer = 0;
    std::array<GLfloat, 16> projection{}, modelview{}, textureMatrix{};

    void save() {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture2d);
        glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
        glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix.data());
        if (GLEW_VERSION_2_0) glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        if (GLEW_VERSION_2_1) glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    }

    void restore() const {
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(textureMatrix.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview.data());
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture2d));
        if (GLEW_VERSION_2_0) glUseProgram(static_cast<GLuint>(program));
        if (GLEW_VERSION_2_1) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        glActiveTexture(static_cast<GLenum>(activeUnit));
        glPopClientAttrib();
        glPopAttrib();  // matrix mode, enables, blending, viewport, colour, texture environment
    }
};

// Fixed-function drawing in window pixels, y down, on texture unit 0 alone, blended for
// premultiplied alpha.
void setOverlayState(int width, int height) {
    if (GLEW_VERSION_2_0) glUseProgram(0);
    if (GLEW_VERSION_2_1) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (GLEW_ARB_vertex_program) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    for (GLenum capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_ALPHA_TEST,
                              GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_COLOR_LOGIC_OP,
                              GL_COLOR_MATERIAL, GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH,
                              GL_COLOR_SUM, GL_SAMPLE_ALPHA_TO_COVERAGE})
        glDisable(capability);
    GLint clipPlanes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &clipPlanes);
    for (GLint i = 0; i < clipPlanes; ++i) glDisable(GL_CLIP_PLANE0 + i);
    // A unit with a cube map, 3D or rectangle texture enabled would hide unit 0's 2D texture,
    // and any other enabled unit would modulate it.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = units - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                              GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
            glDisable(target);
        if (GLEW_ARB_texture_rectangle) glDisable(GL_TEXTURE_RECTANGLE_ARB);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    if (GLEW_VERSION_1_4) glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
}

// Texture rows [ty, ty + h) drawn at screen (x, y), one texel per pixel.
void texturedQuad(int x, int y, int w, int h, int ty, int textureWidth, int textureHeight) {
    float s1 = static_cast<float>(w) / textureWidth;
    float t0 = static_cast<float>(ty) / textureHeight, t1 = static_cast<float>(ty + h) / textureHeight;
    glTexCoord2f(0, t0);
    glVertex2i(x, y);
    glTexCoord2f(0, t1);
    glVertex2i(x, y + h);
    glTexCoord2f(s1, t1);
    glVertex2i(x + w, y + h);
    glTexCoord2f(s1, t0);
    glVertex2i(x + w, y);
}

}  // namespace

HudOverlay::~HudOverlay() {
    if (texture) glDeleteTextures(1, &texture);
}

bool HudOverlay::textChanged(const HudContent& content, int width) const {
    return width != shownWidth || content.lines != shownLines || content.banner != shownBanner ||
           content.bars.size() != shownBarCount;
}

// Lays out the panel and the banner and uploads their picture. Called from draw() between
// saving and restoring the caller's state, so the binding and pixel store it sets are undone.
void HudOverlay::renderText(const HudContent& content, int width) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    setFont(measure);
    cairo_font_extents_t font;
    cairo_font_extents(measure, &font);
    const int lineHeight = static_cast<int>(std::ceil(font.height));
    cairo_text_extents_t extents;
    cairo_text_extents(measure, "M", &extents);
    const double advance = std::max(1.0, extents.x_advance);

    std::vector<std::string> rows;
    double textWidth = 0.0;
    for (const std::string& line : content.lines) {
        rows.push_back(printable(line));
        cairo_text_extents(measure, rows.back().c_str(), &extents);
        textWidth = std::max(textWidth, extents.x_advance);
    }
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);

    const int barCount = static_cast<int>(std::min<size_t>(content.bars.size(), maxTextureSide / barPitch));
    const int rowsHeight = static_cast<int>(rows.size()) * lineHeight;
    panel = {};
    barStrip = {};
    if (!rows.empty() || barCount > 0) {
        int stripWidth = barCount > 0 ? barCount * barPitch - (barPitch - barWidth) : 0;
        int contentWidth = std::max(static_cast<int>(std::ceil(textWidth)), stripWidth);
        int stripTop = padding + rowsHeight + (rows.empty() ? 0 : barGap);
        panel = {margin, margin, std::min(contentWidth + 2 * padding, maxTextureSide),
                 std::min(barCount > 0 ? stripTop + barStripHeight + padding : rowsHeight + 2 * padding,
                          maxTextureSide / 2)};
        if (barCount > 0) barStrip = {margin + padding, margin + stripTop, stripWidth, barStripHeight};
    }
    std::vector<std::string> banner;
    if (!content.banner.empty())
        banner = bannerRows(content.banner, std::max(1, static_cast<int>((width - 2 * padding) / advance)));
    bannerHeight = banner.empty() ? 0
                                  : std::min(static_cast<int>(banner.size()) * lineHeight + 2 * padding,
                                             maxTextureSide / 2);

    textureWidth = std::max(1, std::min(std::max(panel.w, banner.empty() ? 0 : width), maxTextureSide));
    textureHeight = std::max(1, panel.h + bannerHeight);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, textureWidth, textureHeight);
    cairo_t* cr = cairo_create(surface);
    setFont(cr);
    if (panel.w > 0) {
        cairo_set_source_rgba(cr, 0.05, 0.06, 0.08, 0.72);
        cairo_rectangle(cr, 0, 0, panel.w, panel.h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.93, 0.95, 0.97);
        showRows(cr, rows, 0, lineHeight, font.ascent);
    }
    if (bannerHeight > 0) {
        cairo_set_source_rgba(cr, 0.72, 0.05, 0.05, 0.9);
        cairo_rectangle(cr, 0, panel.h, textureWidth, bannerHeight);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        showRows(cr, banner, panel.h, lineHeight, font.ascent);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, cairo_image_surface_get_stride(surface) / 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // Cairo's ARGB32 is premultiplied, one native-endian 32-bit word per pixel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);

    shownLines = content.lines;
    shownBanner = content.banner;
    shownBarCount = content.bars.size();
    shownWidth = width;
}

void HudOverlay::draw(const HudContent& content, int width, int height) {
    if (content.lines.empty() && content.banner.empty() && content.bars.empty()) return;
    if (width <= 0 || height <= 0) return;
    SavedState saved;
    saved.save();
    setOverlayState(width, height);
    if (textChanged(content, width)) renderText(content, width);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    if (panel.w > 0) texturedQuad(panel.x, panel.y, panel.w, panel.h, 0, textureWidth, textureHeight);
    if (bannerHeight > 0)
        texturedQuad(0, height - bannerHeight, textureWidth, bannerHeight, panel.h, textureWidth, textureHeight);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    if (barStrip.w > 0) {
        glColor4f(0.35f, 0.85f, 0.45f, 1.0f);
        glBegin(GL_QUADS);
        for (size_t i = 0; i < content.bars.size() && static_cast<int>(i) * barPitch < barStrip.w; ++i) {
            float v = content.bars[i];
            v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN too
            int top = barStrip.y + barStrip.h - static_cast<int>(std::lround(v * barStrip.h));
            int x = barStrip.x + static_cast<int>(i) * barPitch;
            glVertex2i(x, top);
            glVertex2i(x, barStrip.y + barStrip.h);
            glVertex2i(x + barWidth, barStrip.y + barStrip.h);
            glVertex2i(x + barWidth, top);
        }
        glEnd();
    }
    saved.restore();
}

}  // namespace lamina
