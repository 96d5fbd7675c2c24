/*
 * Draws white and textured quads through drawQuadPixels and drawQuadNdc into an 800 by 600 window,
 * then judges them by single pixels read back and by the GL state left behind. The pixel form
 * takes x, y, width and height from the bottom-left corner, while the normalised form takes the
 * same four values on the -1 to 1 scale and accepts a negative height.
 */
#include "gfx/screen_quad.h"
#include "drawing_fixtures.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"

using drawingtest::isBlack;
using drawingtest::isWhite;
using drawingtest::makeRedOverBlueTexture;
class ScreenQuads : public testsupport::HeadlessGLTest {};
using testsupport::readPixel;

TEST_F(ScreenQuads, DrawQuadPixelsCoversTheWholeWindow) {
    glMatrixMode(GL_TEXTURE);
    // A scale of 2 makes the later texture[0] == 1 check meaningful, because an untouched texture
    // matrix would still hold 2 there.
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(5, 5, -20);  // must not matter: the drawer loads its own matrices
    glColor4f(1, 1, 1, 1);
    Demo::drawQuadPixels(0, 0, 800, 600);
    for (auto xy : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}})
        EXPECT_TRUE(isWhite(readPixel(xy.first, xy.second))) << xy.first << "," << xy.second;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    float texture[16], modelview[16];
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(texture[0], 1.0f) << "texture matrix reset to identity";
    // Element 14 is the z translation in GL's column-major layout.
    EXPECT_EQ(modelview[14], -20.0f) << "modelview restored";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(ScreenQuads, DrawQuadPixelsPlacesARectangleFromTheBottomLeft) {
    glColor4f(1, 1, 1, 1);
    // Covers columns 100 to 299 and rows 50 to 149, so the probes sit just inside and just outside
    // those edges.
    Demo::drawQuadPixels(100, 50, 200, 100);
    EXPECT_TRUE(isWhite(readPixel(101, 51)));
    EXPECT_TRUE(isWhite(readPixel(298, 148)));
    EXPECT_TRUE(isBlack(readPixel(99, 51)));
    EXPECT_TRUE(isBlack(readPixel(101, 151)));
    EXPECT_TRUE(isBlack(readPixel(301, 100)));
}

TEST_F(ScreenQuads, DrawQuadNdcNegativeHeightFlipsThePicture) {
    makeRedOverBlueTexture();
    glColor4f(1, 1, 1, 1);
    glDisable(GL_CULL_FACE);  // the flipped quad winds clockwise
    Demo::drawQuadNdc(-1, -1, 2, 2);
    auto bottom = readPixel(400, 10), top = readPixel(400, 590);
    EXPECT_EQ(bottom.r, 255) << "t = 0 at y";
    EXPECT_EQ(top.b, 255);
    // Starting at y = 1 with height -2 covers the same window area. Nothing is cleared in between,
    // so this quad has to overwrite the first one for the swapped colours to appear.
    Demo::drawQuadNdc(-1, 1, 2, -2);
    bottom = readPixel(400, 10);
    top = readPixel(400, 590);
    EXPECT_EQ(top.r, 255) << "negative height puts t = 0 at the top";
    EXPECT_EQ(bottom.b, 255);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}
