/*
 * Draws single billboards with identity projection and checks pixels just inside and outside their
 * edges, then the orientation of a two-colour texture. The pixel and texture helpers come from the
 * shared drawing fixtures.
 */
#include "gfx/billboard.h"
#include "drawing_fixtures.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"

using drawingtest::isBlack;
using drawingtest::isWhite;
using drawingtest::makeRedOverBlueTexture;
class Billboards : public testsupport::HeadlessGLTest {};
using testsupport::readPixel;

TEST_F(Billboards, BillboardUnderIdentityIsAnAxisAlignedSquare) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    Demo::drawBillboard(0.25f, 0.0f, 0.0f, 0.5f);  // x from -0.25 to 0.75, y from -0.5 to 0.5
    // The edges fall at x = 300 and 700 and at y = 150 and 450; two pixels of margin avoid
    // depending on edge rasterisation.
    EXPECT_TRUE(isWhite(readPixel(400 * 0.75 + 2, 300)));
    EXPECT_TRUE(isWhite(readPixel(400 * 1.75 - 2, 300)));
    EXPECT_TRUE(isWhite(readPixel(400, 150 + 2)));
    EXPECT_TRUE(isWhite(readPixel(400, 450 - 2)));
    EXPECT_TRUE(isBlack(readPixel(400 * 0.75 - 2, 300)));
    EXPECT_TRUE(isBlack(readPixel(400 * 1.75 + 2, 300)));
    EXPECT_TRUE(isBlack(readPixel(400, 450 + 2)));
    EXPECT_TRUE(isWhite(readPixel(400, 300))) << "front-facing: culling left it visible";
}

TEST_F(Billboards, BillboardKeepsTheTextureUpright) {
    makeRedOverBlueTexture();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(180, 0, 0, 1);  // the camera rolls: the picture must roll with it
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    Demo::drawBillboard(0, 0, 0, 1);
    // A billboard facing the camera cancels the roll, so red stays at the top of the window even
    // though the modelview is turned by 180 degrees.
    EXPECT_EQ(readPixel(400, 590).r, 255) << "top row (t = 0) on the camera's up side";
    EXPECT_EQ(readPixel(400, 10).b, 255);
}
