// The ARB program texts compile on Mesa, and draw: the bending vertex program with the tinting
// fragment program puts a lit, tinted triangle on the screen.
#include "asset_bytes.h"

#include "platform/gl_api.h"
#include "support/headless_gl.h"

namespace {

using testsupport::HeadlessGLTest;
using testsupport::readPixel;

GLuint compile(GLenum target, const std::vector<uint8_t>& text, std::string& error) {
    GLuint name = 0;
    glGenProgramsARB(1, &name);
    glBindProgramARB(target, name);
    while (glGetError() != GL_NO_ERROR) {
    }
    // Mesa's parser reads up to a NUL whatever the length says, as the player's loader allows
    // for: the text goes in with one after it.
    std::vector<uint8_t> terminated(text);
    terminated.push_back(0);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       terminated.data());
    GLint position = -2;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    if (glGetError() != GL_NO_ERROR || position != -1) {
        const auto* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        error = "at " + std::to_string(position) + ": " + (message ? message : "");
        return 0;
    }
    GLint native = 0;
    glGetProgramivARB(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    if (!native) error = "over the native limits";
    return name;
}

class Programs : public HeadlessGLTest {};

TEST_F(Programs, CompileOnMesa) {
    const struct {
        const char* path;
        GLenum target;
        const char* header;
    } cases[] = {{"data/programs/bend.vp", GL_VERTEX_PROGRAM_ARB, "!!ARBvp1.0"},
                 {"data/programs/rim.fp", GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0"},
                 {"data/programs/tint.fp", GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0"}};
    for (const auto& c : cases) {
        const std::vector<uint8_t>& text = assettest::assetBytes(c.path);
        ASSERT_GT(text.size(), 10u) << c.path;
        EXPECT_EQ(std::string(text.begin(), text.begin() + 10), c.header) << c.path;
        std::string error;
        EXPECT_NE(compile(c.target, text, error), 0u) << c.path << " " << error;
        EXPECT_EQ(error, "") << c.path;
    }
    // The check itself catches a program Mesa rejects.
    const std::string broken = "!!ARBvp1.0\nFOO result.position, vertex.position;\nEND\n";
    std::string error;
    compile(GL_VERTEX_PROGRAM_ARB, std::vector<uint8_t>(broken.begin(), broken.end()), error);
    EXPECT_NE(error, "");
}

TEST_F(Programs, BendAndRimDrawATintedLitTriangle) {
    std::string error;
    const GLuint vp = compile(GL_VERTEX_PROGRAM_ARB, assettest::assetBytes("data/programs/bend.vp"), error);
    const GLuint fp = compile(GL_FRAGMENT_PROGRAM_ARB, assettest::assetBytes("data/programs/rim.fp"), error);
    ASSERT_NE(vp, 0u) << error;
    ASSERT_NE(fp, 0u) << error;
    glViewport(0, 0, 800, 600);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat white[] = {1, 1, 1, 1}, towardsViewer[] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vp);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, fp);
    // Tint: keep red, drop green and blue; no bend.
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0.0f, -1.0f, -1.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0.0f, 0.5f, 0);
    glEnd();
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    const auto centre = readPixel(400, 280);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 10);
    EXPECT_LT(centre.b, 10);
    EXPECT_EQ(readPixel(40, 40).r, 0);  // outside the triangle

    // A bend of pi/2 radians per unit of y turns the tip to the left about the z axis.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, 1.5707963f, 0, 0, 0);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex3f(-0.05f, 0.0f, 0);
    glVertex3f(0.05f, 0.0f, 0);
    glVertex3f(0.0f, 0.8f, 0);
    glEnd();
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    // The base stays (y = 0), the tip (0, 0.8) turns by 1.26 rad to (-0.761, 0.247): the bent
    // triangle's centroid is at (-0.254, 0.082), where the upright one would have it at (0, 0.267).
    EXPECT_GT(readPixel(400 - 102, 300 + 25).r, 100);
    EXPECT_EQ(readPixel(400, 300 + 80).r, 0);
}

}  // namespace
