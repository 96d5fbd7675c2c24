#include "live/hud_overlay.h"

#include "platform/gl_api.h"
#include "support/headless_gl.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using lamina::HudContent;
using lamina::HudOverlay;
using lamina::overlayShown;
using testsupport::enabled;
using testsupport::glInt;
using testsupport::readPixel;

namespace {

constexpr int width = 800, height = 600;

class Hud : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        clearToGrey();
    }
    // A light background, so that both the dark panel and the white text show.
    static void clearToGrey() {
        glClearColor(0.5f, 0.6f, 0.7f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
};

// The clear colour as the 8-bit back buffer holds it.
bool isBackground(const testsupport::Rgba& p) {
    return std::abs(p.r - 128) <= 1 && std::abs(p.g - 153) <= 1 && std::abs(p.b - 179) <= 1;
}
bool isRed(const testsupport::Rgba& p) { return p.r > 120 && p.g < 70 && p.b < 70; }

// The RGBA bytes of a rectangle given from the window's top-left corner.
std::vector<unsigned char> readArea(int x, int yFromTop, int w, int h) {
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, height - yFromTop - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return bytes;
}

// The top-left corner where the panel sits.
std::vector<unsigned char> panelArea() { return readArea(0, 0, 320, 160); }

// Rows of red at the right edge of the window, counted up from the bottom.
int redRowsAtTheBottom() {
    int rows = 0;
    while (rows < height && isRed(readPixel(width - 2, rows))) ++rows;
    return rows;
}

HudContent sample() {
    HudContent c;
    c.lines = {"t 12.500 / 219.000  playing x1", "fps 60.0  rss 81234 kB",
               "reload ok 31 ms: fog, water ripple"};
    c.banner = "show.toml:3: unknown key 'colour'";
    for (int i = 0; i < 60; ++i) c.bars.push_back(0.5f + 0.5f * std::sin(i * 0.3f));
    return c;
}

using Snapshot = std::vector<std::pair<std::string, std::vector<double>>>;

// The GL state a HUD could plausibly disturb, texture units 0 and 1 included.
Snapshot snapshot() {
    Snapshot s;
    auto add = [&](std::string name, std::vector<double> v) { s.emplace_back(std::move(name), std::move(v)); };
    auto ints = [&](const char* name, GLenum what, int count) {
        GLint v[16] = {};
        glGetIntegerv(what, v);
        add(name, std::vector<double>(v, v + count));
    };
    auto floats = [&](std::string name, GLenum what, int count) {
        GLfloat v[16] = {};
        glGetFloatv(what, v);
        add(std::move(name), std::vector<double>(v, v + count));
    };
    for (auto [name, capability] :
         {std::pair{"blend", GL_BLEND}, {"depth test", GL_DEPTH_TEST}, {"lighting", GL_LIGHTING},
          {"fog", GL_FOG}, {"cull face", GL_CULL_FACE}, {"scissor test", GL_SCISSOR_TEST},
          {"alpha test", GL_ALPHA_TEST}, {"vertex program", GL_VERTEX_PROGRAM_ARB},
          {"clip plane 0", GL_CLIP_PLANE0}})
        add(name, {static_cast<double>(enabled(capability))});
    ints("blend src", GL_BLEND_SRC, 1);
    ints("blend dst", GL_BLEND_DST, 1);
    ints("depth func", GL_DEPTH_FUNC, 1);
    ints("depth mask", GL_DEPTH_WRITEMASK, 1);
    ints("colour mask", GL_COLOR_WRITEMASK, 4);
    ints("matrix mode", GL_MATRIX_MODE, 1);
    ints("viewport", GL_VIEWPORT, 4);
    ints("scissor box", GL_SCISSOR_BOX, 4);
    ints("polygon mode", GL_POLYGON_MODE, 2);
    ints("program", GL_CURRENT_PROGRAM, 1);
    ints("unpack alignment", GL_UNPACK_ALIGNMENT, 1);
    ints("unpack row length", GL_UNPACK_ROW_LENGTH, 1);
    floats("colour", GL_CURRENT_COLOR, 4);
    floats("projection", GL_PROJECTION_MATRIX, 16);
    floats("modelview", GL_MODELVIEW_MATRIX, 16);
    const GLint active = glInt(GL_ACTIVE_TEXTURE);
    add("active texture", {static_cast<double>(active)});
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        const std::string u = "unit " + std::to_string(unit) + " ";
        add(u + "texture 2D", {static_cast<double>(enabled(GL_TEXTURE_2D))});
        add(u + "texture 3D", {static_cast<double>(enabled(GL_TEXTURE_3D))});
        ints((u + "binding").c_str(), GL_TEXTURE_BINDING_2D, 1);
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        add(u + "env mode", {static_cast<double>(env)});
        floats(u + "texture matrix", GL_TEXTURE_MATRIX, 16);
    }
    glActiveTexture(static_cast<GLenum>(active));
    return s;
}

void expectSameState(const Snapshot& before, const Snapshot& after) {
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].second, after[i].second) << before[i].first;
}

GLuint greenProgram() {
    const char* vertex = "void main() { gl_Position = ftransform(); }";
    const char* fragment = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
    GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    return program;
}

// Everything the HUD must neither depend on nor disturb: depth testing that rejects every
// fragment, a small viewport and scissor box, lighting, fog, culling of its quads, a clip
// plane, a 3D texture enabled on unit 0 and a 2D texture on unit 1 (left active), odd
// matrices in every stack, a GLSL program that paints green and an ARB vertex program enable.
void setHostileState(GLuint textures[2], GLuint program) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glDepthMask(GL_FALSE);
    glViewport(10, 20, 300, 200);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 50, 50);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    const GLdouble plane[4] = {1, 0, 0, -1000};
    glClipPlane(GL_CLIP_PLANE0, plane);
    glEnable(GL_CLIP_PLANE0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_3D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 3, 4);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glEnable(GL_TEXTURE_2D);
    glRotatef(30, 0, 0, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 4.0 / 3.0, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 5, -20);
    glMatrixMode(GL_TEXTURE);  // on unit 1
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glUseProgram(program);
}

}  // namespace

TEST_F(Hud, ThePanelDarkensTheTopLeftAndShowsText) {
    HudOverlay hud;
    HudContent c;
    c.lines = {"t 12.500  playing", "fps 60.0"};
    hud.draw(c, width, height);
    testsupport::Rgba corner = readPixel(10, height - 11);
    EXPECT_LT(corner.r, 90);
    EXPECT_LT(corner.b, 110);
    EXPECT_TRUE(isBackground(readPixel(700, 300)));
    EXPECT_TRUE(isBackground(readPixel(2, height - 2))) << "the panel keeps a margin";
    EXPECT_TRUE(isBackground(readPixel(400, 2))) << "no banner";
    int bright = 0;
    std::vector<unsigned char> area = panelArea();
    for (size_t i = 0; i < area.size(); i += 4)
        if (area[i] > 200 && area[i + 1] > 200 && area[i + 2] > 200) ++bright;
    EXPECT_GT(bright, 40) << "text drawn in white";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Hud, TheBannerIsRedAcrossTheBottomAndGrowsWithItsLines) {
    const std::string longLine(150, 'e');
    const struct {
        const char* name;
        std::string banner;
    } cases[] = {{"one line", "show.toml:3: bad key"},
                 {"trailing newline", "show.toml:3: bad key\n"},
                 {"two lines", "show.toml:3: bad key\nshow.toml:9: bad value"},
                 {"three lines", "a\nb\nc"},
                 {"wrapped", longLine}};
    int rows[5] = {};
    HudOverlay hud;
    for (int i = 0; i < 5; ++i) {
        clearToGrey();
        HudContent c;
        c.banner = cases[i].banner;
        hud.draw(c, width, height);
        rows[i] = redRowsAtTheBottom();
        EXPECT_TRUE(isRed(readPixel(2, 2))) << cases[i].name;
        EXPECT_TRUE(isBackground(readPixel(400, 300))) << cases[i].name;
        EXPECT_TRUE(isBackground(readPixel(10, height - 11))) << "no panel without lines";
    }
    EXPECT_GT(rows[0], 10);
    EXPECT_LT(rows[0], 60);
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_GT(rows[2], rows[0]);
    EXPECT_GT(rows[3], rows[2]);
    EXPECT_GT(rows[4], rows[0]);
    EXPECT_EQ(rows[4], rows[2]) << "150 characters wrap to two lines at 800 pixels";
}

TEST_F(Hud, NewTextAndBarHeightsShowOnTheNextDraw) {
    HudOverlay hud;
    auto picture = [&](std::vector<std::string> lines, std::vector<float> bars) {
        clearToGrey();
        HudContent c;
        c.lines = std::move(lines);
        c.bars = std::move(bars);
        hud.draw(c, width, height);
        return panelArea();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> low(40, 0.0f), high(40, 1.0f);
    const auto a = picture({"AAAAAAAA"}, low);
    EXPECT_NE(picture({"WWWWWWWW"}, low), a);
    EXPECT_EQ(picture({"AAAAAAAA"}, low), a);
    const auto tall = picture({"AAAAAAAA"}, high);
    EXPECT_NE(tall, a);
    EXPECT_EQ(picture({"AAAAAAAA"}, std::vector<float>(40, nan)), a) << "NaN draws as 0";
    EXPECT_EQ(picture({"AAAAAAAA"}, std::vector<float>(40, -3.0f)), a);
    EXPECT_EQ(picture({"AAAAAAAA"}, std::vector<float>(40, 7.0f)), tall) << "clamped to 1";
    EXPECT_NE(picture({}, high), picture({}, low)) << "bars without lines";
}

TEST_F(Hud, DrawsThroughAnyStateAndLeavesItAsItWas) {
    GLuint textures[2] = {0, 0};
    GLuint program = greenProgram();
    setHostileState(textures, program);
    while (glGetError() != GL_NO_ERROR) {}
    const Snapshot before = snapshot();

    HudOverlay hud;
    hud.draw(sample(), width, height);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectSameState(before, snapshot());
    hud.draw(sample(), width, height);  // drawn from the texture made by the first call
    expectSameState(before, snapshot());

    testsupport::Rgba corner = readPixel(10, height - 11);
    EXPECT_LT(corner.r, 90) << "panel drawn";
    EXPECT_LT(corner.g, 110) << "not by the green program";
    EXPECT_TRUE(isRed(readPixel(width - 2, 2))) << "banner drawn";
    EXPECT_TRUE(isBackground(readPixel(700, 300)));

    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteTextures(2, textures);
}

TEST_F(Hud, EmptyContentDrawsNothing) {
    GLuint textures[2] = {0, 0};
    setHostileState(textures, 0);
    const Snapshot before = snapshot();
    const auto frame = readArea(0, 0, width, height);
    HudOverlay hud;
    hud.draw(HudContent{}, width, height);
    EXPECT_EQ(readArea(0, 0, width, height), frame);
    expectSameState(before, snapshot());
    glDeleteTextures(2, textures);
}

// H hides the panel and its bars, never the banner of problems.
TEST(HudShown, HidingTheHudKeepsTheBanner) {
    HudContent full;
    full.lines = {"12.000 s"};
    full.bars = {0.5f};
    full.banner = "show.toml:3: bad key";
    const struct {
        bool hudOn;
        std::string banner;
        size_t lines, bars;
        std::string shownBanner;
    } cases[] = {{true, full.banner, 1, 1, full.banner},
                 {false, full.banner, 0, 0, full.banner},
                 {false, "", 0, 0, ""}};
    for (const auto& c : cases) {
        HudContent content = full;
        content.banner = c.banner;
        const HudContent shown = overlayShown(content, c.hudOn);
        EXPECT_EQ(shown.lines.size(), c.lines) << c.hudOn;
        EXPECT_EQ(shown.bars.size(), c.bars) << c.hudOn;
        EXPECT_EQ(shown.banner, c.shownBanner) << c.hudOn;
    }
}
