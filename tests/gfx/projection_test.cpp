#include "gfx/projection.h"
#include "drawing_fixtures.h"
#include "platform/gl_api.h"
#include "shell/gl_window.h"
#include "support/headless_gl.h"

#include <array>
#include <cmath>

class Projection : public testsupport::HeadlessGLTest {};
using testsupport::readPixel;

namespace {

using Matrix = std::array<float, 16>;

Matrix matrixOf(GLenum which) {
    Matrix m{};
    glGetFloatv(which, m.data());
    return m;
}

GLint glInt(GLenum which) {
    GLint v = 0;
    glGetIntegerv(which, &v);
    return v;
}

const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Non-identity projection, modelview and texture matrices, and `mode` selected.
void setUpMatrices(GLenum mode) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1.0, 2.0, -0.5, 1.5, 1.0, 50.0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2, 3, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, -3);
    glRotatef(30, 0, 1, 0);
    glMatrixMode(mode);
}

const GLenum startModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};

}  // namespace

TEST_F(Projection, SetPerspectiveIsAFourByThreeCameraWithAnIdentityView) {
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    Demo::setPerspective(60.0f);
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0);
    EXPECT_NEAR(projection[5], f, 1e-5);
    EXPECT_NEAR(projection[0], f * 0.75, 1e-5);
    EXPECT_EQ(modelview[12], 0.0f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// The projection is the perspective alone (the old one is replaced), the modelview keeps its
// value, and the modelview matrix is selected whatever was selected before.
TEST_F(Projection, LoadPerspectiveReplacesTheProjectionAndKeepsTheView) {
    const struct {
        double fovy, aspect, zNear, zFar;
    } cases[] = {
        {130.0, Demo::sceneAspect, 0.1, 10.0},
        {45.0, static_cast<double>(4.0f / 3.0f), 1.0, 10000.0},
        {90.0, 1.0, 0.5, 100.0},
    };
    for (const auto& c : cases) {
        for (GLenum mode : startModes) {
            setUpMatrices(mode);
            const Matrix modelview = matrixOf(GL_MODELVIEW_MATRIX);
            Demo::loadPerspective(c.fovy, c.aspect, c.zNear, c.zFar);
            const Matrix p = matrixOf(GL_PROJECTION_MATRIX);
            const double f = 1.0 / std::tan(c.fovy * M_PI / 360.0);
            const double depth = c.zNear - c.zFar;
            const double expected[16] = {f / c.aspect, 0, 0, 0, 0, f, 0, 0,
                                         0, 0, (c.zFar + c.zNear) / depth, -1,
                                         0, 0, 2.0 * c.zFar * c.zNear / depth, 0};
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(p[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i])))
                    << "fovy " << c.fovy << " element " << i;
            EXPECT_EQ(matrixOf(GL_MODELVIEW_MATRIX), modelview);
            EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_MODELVIEW);
        }
    }
}

// Between push and pop both matrices are the identity, so vertices are in normalised device
// coordinates; pop brings back both matrices and both stack depths, whatever the caller did to
// the matrices in between, and leaves the modelview matrix selected. The texture matrix is
// never touched.
TEST_F(Projection, ScreenMatricesAreIdentityAndPopRestoresBothStacks) {
    for (GLenum mode : startModes) {
        setUpMatrices(mode);
        const Matrix projection = matrixOf(GL_PROJECTION_MATRIX);
        const Matrix modelview = matrixOf(GL_MODELVIEW_MATRIX);
        const Matrix texture = matrixOf(GL_TEXTURE_MATRIX);
        const GLint projectionDepth = glInt(GL_PROJECTION_STACK_DEPTH);
        const GLint modelviewDepth = glInt(GL_MODELVIEW_STACK_DEPTH);

        Demo::pushScreenMatrices();
        EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_MODELVIEW) << mode;
        EXPECT_EQ(matrixOf(GL_PROJECTION_MATRIX), identity) << mode;
        EXPECT_EQ(matrixOf(GL_MODELVIEW_MATRIX), identity) << mode;
        EXPECT_EQ(glInt(GL_PROJECTION_STACK_DEPTH), projectionDepth + 1);
        EXPECT_EQ(glInt(GL_MODELVIEW_STACK_DEPTH), modelviewDepth + 1);

        // The top-right quarter of normalised device coordinates is the top-right quarter of
        // the window.
        Demo::clearScreen();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glColor4f(1, 1, 1, 1);
        glRectf(0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_TRUE(drawingtest::isWhite(readPixel(600, 450))) << mode;
        EXPECT_TRUE(drawingtest::isBlack(readPixel(200, 150))) << mode;
        EXPECT_TRUE(drawingtest::isBlack(readPixel(600, 150))) << mode;

        glTranslatef(7, 8, 9);
        glMatrixMode(GL_PROJECTION);
        glScalef(2, 2, 2);
        Demo::popScreenMatrices();

        EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_MODELVIEW) << mode;
        EXPECT_EQ(matrixOf(GL_PROJECTION_MATRIX), projection) << mode;
        EXPECT_EQ(matrixOf(GL_MODELVIEW_MATRIX), modelview) << mode;
        EXPECT_EQ(matrixOf(GL_TEXTURE_MATRIX), texture) << mode;
        EXPECT_EQ(glInt(GL_PROJECTION_STACK_DEPTH), projectionDepth);
        EXPECT_EQ(glInt(GL_MODELVIEW_STACK_DEPTH), modelviewDepth);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
