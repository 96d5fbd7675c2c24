#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <memory>
#include <vector>

using testsupport::readPixel;

class Textures : public testsupport::HeadlessGLTest {};

namespace {

using Texels = std::vector<unsigned char>;

Texels texels(const Demo::Texture& texture) {
    Texels out(size_t(texture.width) * texture.height * 4);
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Fills the framebuffer rectangle with one colour.
void fillRect(int x, int y, int w, int h, float r, float g, float b) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
}

void clearAll() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A render target holding a picture made in the framebuffer's lower-left corner.
std::unique_ptr<Demo::Texture> capturedTexture(int size, void (*paint)(int)) {
    clearAll();
    paint(size);
    auto texture = std::make_unique<Demo::Texture>(size, size);
    texture->copyFromScreen();
    clearAll();
    return texture;
}

}  // namespace

// File rows hold the picture's top row at t = 0, framebuffer copies the bottom screen row;
// both appear upright through drawQuad.
TEST_F(Textures, FileTextureAndScreenCopyBothDrawUpright) {
    const std::string dir = testsupport::freshDirectory("upright");
    ASSERT_TRUE(testsupport::writePng(dir + "/bands.png",
                                      testsupport::twoBands(4, 4, {255, 0, 0}, {0, 0, 255})));
    ASSERT_TRUE(testsupport::writeJpeg(dir + "/bands.jpg",
                                       testsupport::twoBands(16, 16, {255, 0, 0}, {0, 0, 255})));
    Demo::Texture png((dir + "/bands.png").c_str());
    Demo::Texture jpg((dir + "/bands.jpg").c_str());
    std::unique_ptr<Demo::Texture> copy = capturedTexture(64, [](int size) {
        fillRect(0, 0, size, size / 2, 0, 0, 1);          // bottom half blue
        fillRect(0, size / 2, size, size / 2, 1, 0, 0);   // top half red
    });
    EXPECT_TRUE(png.flipOnDraw);
    EXPECT_FALSE(copy->flipOnDraw);

    glDisable(GL_CULL_FACE);  // the flipped quad winds clockwise
    glColor4f(1, 1, 1, 1);
    for (Demo::Texture* texture : {&png, &jpg, copy.get()}) {
        texture->setNearestFilter();
        clearAll();
        texture->drawQuad(-1, -1, 2, 2);
        const auto top = readPixel(400, 580), bottom = readPixel(400, 20);
        EXPECT_GT(top.r, 200) << "texture " << texture->glName;
        EXPECT_LT(top.b, 60);
        EXPECT_GT(bottom.b, 200);
        EXPECT_LT(bottom.r, 60);
        clearAll();
        texture->drawScreenQuad(0, 0, 800, 600);
        EXPECT_GT(readPixel(400, 580).r, 200);
        EXPECT_GT(readPixel(400, 20).b, 200);
    }
}

TEST_F(Textures, CopiesReadTheirRectangleAndRestoreTheWindowViewport) {
    clearAll();
    fillRect(100, 200, 32, 32, 0, 1, 0);
    Demo::Texture first(32, 32), second(32, 32);
    first.setViewport();
    first.copyFromScreenAt(100, 200);
    second.setViewportAt(5, 5);
    second.captureAt(100, 200);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    for (Demo::Texture* texture : {&first, &second}) {
        const Texels t = texels(*texture);
        for (size_t i = 0; i < t.size(); i += 4) {
            ASSERT_EQ(t[i + 1], 255) << "texel " << i / 4;
            ASSERT_EQ(t[i], 0);
        }
    }
}

// Left half white, right half black; a one-tap blur keeps the edge sharp and scales by the
// strength, a five-tap one spreads it along x.
TEST_F(Textures, DirectionalBlurRadiusZeroIsOneTapAtFullStrength) {
    const struct {
        int radius;
        bool edgeSpreads;
    } cases[] = {{0, false}, {2, true}};
    for (const auto& c : cases) {
        std::unique_ptr<Demo::Texture> texture = capturedTexture(32, [](int size) {
            fillRect(0, 0, size / 2, size, 1, 1, 1);
        });
        texture->setNearestFilter();
        texture->directionalBlur(1, c.radius, 1.0f, 0.5f, 1.0f, 0.0f);
        const Texels t = texels(*texture);
        auto at = [&](int x, int y) { return int(t[(size_t(y) * 32 + x) * 4]); };
        EXPECT_NEAR(at(4, 16), 128, 2) << "radius " << c.radius;
        EXPECT_EQ(at(16, 16) > 0, c.edgeSpreads) << "radius " << c.radius;
        EXPECT_EQ(at(28, 16), 0);
    }
    // The state the blur leaves behind.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    GLint viewport[4], src = 0, dst = 0, mode = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(Textures, BlursWithoutPassesOrTapsLeaveTheirMark) {
    const struct {
        const char* name;
        void (*blur)(Demo::Texture&);
        int expected;  // red of every texel afterwards
    } cases[] = {
        {"no passes", [](Demo::Texture& t) { t.directionalBlur(0, 2, 1, 1, 1, 0); }, 255},
        {"no radial passes", [](Demo::Texture& t) { t.radialBlur(0, 4, 1, 1); }, 255},
        {"no taps", [](Demo::Texture& t) { t.radialBlur(2, 0, 1, 1); }, 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Demo::Texture> texture = capturedTexture(32, [](int size) {
            fillRect(0, 0, size, size, 1, 0, 0);
        });
        fillRect(0, 0, 32, 32, 0, 0, 1);  // what a pass would copy back
        c.blur(*texture);
        const Texels t = texels(*texture);
        for (size_t i = 0; i < t.size(); i += 4) ASSERT_EQ(t[i], c.expected) << c.name;
        GLint src = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        EXPECT_EQ(src, GL_SRC_ALPHA) << c.name;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
    }
}

TEST_F(Textures, RadialBlurZoomsAboutTheCentre) {
    // A white square in the middle spreads outwards, never inwards past the texture's corner.
    auto texture = capturedTexture(32, [](int) { fillRect(12, 12, 8, 8, 1, 1, 1); });
    texture->setNearestFilter();
    texture->radialBlur(1, 4, 2.0f, 1.0f);
    const Texels t = texels(*texture);
    auto at = [&](int x, int y) { return int(t[(size_t(y) * 32 + x) * 4]); };
    EXPECT_GT(at(16, 16), 200);
    EXPECT_GT(at(20, 16), 0) << "grown outwards";
    EXPECT_EQ(at(0, 0), 0);
}

// Only JPEG textures carry a mipmap chain: a PNG or empty texture under a mipmap filter is
// incomplete, so texturing with it leaves the primary colour.
TEST_F(Textures, MipmapFilterNeedsTheJpegChain) {
    const std::string dir = testsupport::freshDirectory("mipmaps");
    ASSERT_TRUE(testsupport::writePng(dir + "/black.png", testsupport::filled(8, 8, {0, 0, 0})));
    ASSERT_TRUE(testsupport::writeJpeg(dir + "/black.jpg", testsupport::filled(8, 8, {0, 0, 0})));
    const struct {
        std::string path;
        bool complete;
    } cases[] = {{dir + "/black.png", false}, {dir + "/black.jpg", true}};
    glDisable(GL_CULL_FACE);
    for (const auto& c : cases) {
        Demo::Texture texture(c.path.c_str());
        texture.setMipmapFilter();
        GLint level1 = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
        EXPECT_EQ(level1 > 0, c.complete) << c.path;
        clearAll();
        glColor4f(0, 1, 0, 1);
        texture.drawQuad(-1, -1, 2, 2);
        EXPECT_EQ(readPixel(400, 300).g > 200, !c.complete) << c.path;
    }
}

TEST_F(Textures, UnitBindingLeavesUnitZeroActive) {
    Demo::Texture texture(8, 8);
    texture.bindUnit(2);
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    glActiveTextureARB(GL_TEXTURE2_ARB);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GLuint(bound), texture.glName);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    texture.unbindUnit(2);
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    glActiveTextureARB(GL_TEXTURE2_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

TEST_F(Textures, WrapAndFilterOperationsBindAndSet) {
    const struct {
        void (Demo::Texture::*op)();
        GLenum parameter;
        GLint expected;
    } cases[] = {
        {&Demo::Texture::setClamp, GL_TEXTURE_WRAP_S, GL_CLAMP},
        {&Demo::Texture::setRepeat, GL_TEXTURE_WRAP_T, GL_REPEAT},
        {&Demo::Texture::setClampToEdge, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
        {&Demo::Texture::setClampToEdge, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
        {&Demo::Texture::setLinearFilter, GL_TEXTURE_MIN_FILTER, GL_LINEAR},
        {&Demo::Texture::setMipmapFilter, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
        {&Demo::Texture::setNearestFilter, GL_TEXTURE_MAG_FILTER, GL_NEAREST},
    };
    Demo::Texture texture(8, 8), other(8, 8);
    for (const auto& c : cases) {
        other.bind();
        (texture.*c.op)();
        GLint bound = 0, value = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetTexParameteriv(GL_TEXTURE_2D, c.parameter, &value);
        EXPECT_EQ(GLuint(bound), texture.glName);
        EXPECT_EQ(value, c.expected);
    }
}
