/*
 * Calls the drawing helpers directly and checks both what they paint, by reading pixels, and which
 * GL state they leave behind. Tests often disturb a matrix before the call, since some helpers
 * restore what they find, while others reset it for good. Placement is checked with white shapes
 * on black, orientation with a texture that is red at t = 0 and blue at t = 1.
 */
#include "gfx/draw_helpers.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"

#include <cmath>

using testsupport::readPixel;

class DrawHelpers : public testsupport::HeadlessGLTest {};

namespace {

// Exact comparison: a blended or shaded pixel is neither white nor black.
bool isWhite(const testsupport::Rgba& p) { return p.r == 255 && p.g == 255 && p.b == 255; }
bool isBlack(const testsupport::Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

// A 1 x 2 texture: row 0 (t = 0) red, row 1 blue.
GLuint makeRedOverBlueTexture() {
    const unsigned char rows[] = {255, 0, 0, 255, 0, 0, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture
    // would be incomplete. Nearest filtering also keeps the two rows pure red and blue.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The texture stays bound and texturing enabled, so the caller can draw with it at once.
    glEnable(GL_TEXTURE_2D);
    return name;
}

}  // namespace

TEST_F(DrawHelpers, DrawQuadPixelsCoversTheWholeWindow) {
    // The doubled texture matrix is there to be lost: the helper leaves this matrix at identity,
    // whereas the modelview comes back as it was.
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(5, 5, -20);  // must not matter: the drawer loads its own matrices
    glColor4f(1, 1, 1, 1);
    Demo::drawQuadPixels(0, 0, 800, 600);
    // The four extreme pixels and the centre would reveal a quad that is one pixel short on any
    // side.
    for (auto xy : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}})
        EXPECT_TRUE(isWhite(readPixel(xy.first, xy.second))) << xy.first << "," << xy.second;
    // Culling ends up disabled after the call, so code that needs it must enable it again.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    float texture[16], modelview[16];
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(texture[0], 1.0f) << "texture matrix reset to identity";
    EXPECT_EQ(modelview[14], -20.0f) << "modelview restored";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(DrawHelpers, DrawQuadPixelsPlacesARectangleFromTheBottomLeft) {
    glColor4f(1, 1, 1, 1);
    Demo::drawQuadPixels(100, 50, 200, 100);
    // The rectangle spans x 100 to 300 and y 50 to 150, counted upwards from the bottom of the
    // window. The samples sit a pixel or two on either side of its edges.
    EXPECT_TRUE(isWhite(readPixel(101, 51)));
    EXPECT_TRUE(isWhite(readPixel(298, 148)));
    EXPECT_TRUE(isBlack(readPixel(99, 51)));
    EXPECT_TRUE(isBlack(readPixel(101, 151)));
    EXPECT_TRUE(isBlack(readPixel(301, 100)));
}

TEST_F(DrawHelpers, DrawQuadNdcNegativeHeightFlipsThePicture) {
    makeRedOverBlueTexture();
    glColor4f(1, 1, 1, 1);
    glDisable(GL_CULL_FACE);  // the flipped quad winds clockwise
    // Position and size are in normalised device coordinates, so -1, -1, 2, 2 fills the window.
    Demo::drawQuadNdc(-1, -1, 2, 2);
    auto bottom = readPixel(400, 10), top = readPixel(400, 590);
    EXPECT_EQ(bottom.r, 255) << "t = 0 at y";
    EXPECT_EQ(top.b, 255);
    // Starting at y = 1 with height -2 covers the same area from the top down. Nothing is cleared
    // in between, so this quad must also paint over the first one.
    Demo::drawQuadNdc(-1, 1, 2, -2);
    bottom = readPixel(400, 10);
    top = readPixel(400, 590);
    EXPECT_EQ(top.r, 255) << "negative height puts t = 0 at the top";
    EXPECT_EQ(bottom.b, 255);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(DrawHelpers, BillboardUnderIdentityIsAnAxisAlignedSquare) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    Demo::drawBillboard(0.25f, 0.0f, 0.0f, 0.5f);  // x from -0.25 to 0.75, y from -0.5 to 0.5
    // Centre 0.25 and half-size 0.5 give window edges at 300 and 700 across and 150 and 450 up;
    // sampling two pixels off each edge avoids rounding at the border.
    EXPECT_TRUE(isWhite(readPixel(400 * 0.75 + 2, 300)));
    EXPECT_TRUE(isWhite(readPixel(400 * 1.75 - 2, 300)));
    EXPECT_TRUE(isWhite(readPixel(400, 150 + 2)));
    EXPECT_TRUE(isWhite(readPixel(400, 450 - 2)));
    EXPECT_TRUE(isBlack(readPixel(400 * 0.75 - 2, 300)));
    EXPECT_TRUE(isBlack(readPixel(400 * 1.75 + 2, 300)));
    EXPECT_TRUE(isBlack(readPixel(400, 450 + 2)));
    EXPECT_TRUE(isWhite(readPixel(400, 300))) << "front-facing: culling left it visible";
}

TEST_F(DrawHelpers, BillboardKeepsTheTextureUpright) {
    makeRedOverBlueTexture();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Under identity the camera's up and the window's up agree in the result, so only a turned
    // modelview shows that the quad takes its axes from the view.
    glRotatef(180, 0, 0, 1);  // the camera rolls: the picture must roll with it
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    Demo::drawBillboard(0, 0, 0, 1);
    EXPECT_EQ(readPixel(400, 590).r, 255) << "top row (t = 0) on the camera's up side";
    EXPECT_EQ(readPixel(400, 10).b, 255);
}

TEST_F(DrawHelpers, SetPerspectiveAndSphereMap) {
    glMatrixMode(GL_MODELVIEW);
    // This translation must be gone after setPerspective, which leaves the modelview at identity
    // instead of restoring it.
    glTranslatef(1, 2, 3);
    Demo::setPerspective(60.0f);
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // For 60 degrees, f = cot(30 degrees), about 1.732. The x scale is f divided by 4 / 3, about
    // 1.299.
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0);
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[0], f * 0.75, 1e-5);
    EXPECT_EQ(modelview[12], 0.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    Demo::enableSphereMap();
    GLint genS = 0, genT = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genS);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &genT);
    EXPECT_EQ(genS, GL_SPHERE_MAP);
    EXPECT_EQ(genT, GL_SPHERE_MAP);
    // Both coordinates must be generated here, and neither may be after the call to
    // disableSphereMap.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_T));
    Demo::disableSphereMap();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_T));
}
