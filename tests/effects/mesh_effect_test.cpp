/*
 * Drives the mesh effect through its whole path: a small .ebr file and the key text naming it are
 * written, the effect is made by the factory and initialised, then it is rendered from a parameter
 * array. Results are read back as single pixels and GL state, and load problems through the
 * platform's recorded messages. Because the view is reset to identity before drawing, expected
 * pixels follow directly from the mesh coordinates and the parameters.
 */
#include "effects/mesh_effect.h"
#include "effects/primitive_effect_types.h"
#include "gfx/ebr_mesh.h"
#include "gfx/ebr_writer.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <memory>
#include <string>

using testsupport::readPixel;

// Shares its name with the effect under test, which is why the code below always writes
// Demo::MeshEffect in full.
class MeshEffect : public testsupport::HeadlessGLTest {};

namespace {

// Registration has to come before createEffect, which looks the id up. The effect gets its system
// before init runs, and the caller owns the result.
std::unique_ptr<Demo::MeshEffect> madeMesh(Demo::System* system, const std::string& text) {
    Demo::registerPrimitiveEffectTypes();
    auto* effect = dynamic_cast<Demo::MeshEffect*>(Demo::createEffect(40));
    EXPECT_NE(effect, nullptr);
    effect->system = system;
    effect->init(text.c_str());
    return std::unique_ptr<Demo::MeshEffect>(effect);
}

// Writes all six keys even when their values are empty, because an absent key produces a message
// of its own and would upset the tests that count messages.
std::string keys(const std::string& mesh, const std::string& t0 = "", const std::string& t1 = "",
                 const std::string& t2 = "", const std::string& vp = "",
                 const std::string& fp = "") {
    return "MeshFile=" + mesh + "\r\nTexture0=" + t0 + "\r\nTexture1=" + t1 +
           "\r\nTexture2=" + t2 + "\r\nVertexProgram=" + vp + "\r\nFragmentProgram=" + fp +
           "\r\n";
}

// A unit square from (0, 0) to (1, 1), facing +z, texture v = 0 at its top.
std::string writeSquare(const std::string& dir) {
    // Both triangles run counter-clockwise seen from +z. The two lower corners carry v = 1 and the
    // two upper ones v = 0.
    Demo::EbrPartData part;
    part.name = "square";
    part.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    part.texCoords = {0, 1, 1, 1, 1, 0, 0, 0};
    part.indices = {0, 1, 2, 0, 2, 3};
    const std::string path = dir + "/square.ebr";
    EXPECT_TRUE(Demo::writeEbr(path.c_str(), {part}));
    return path;
}

// With both matrices at identity, a mesh coordinate is also a window position: x maps to 400 * (1
// + x) and y to 300 * (1 + y) in the 800 x 600 window. The unit square therefore covers x 400 to
// 800 and y 300 to 600.
void identityView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Tests green alone, with room below 255 for a surface that is not shaded to full brightness.
bool lit(int x, int y) { return readPixel(x, y).g > 200; }

}  // namespace

// Translation · rotation X · Y · Z · scale, all from the event parameters.
TEST_F(MeshEffect, MeshEffectPlacesTheMeshFromItsParameters) {
    const std::string dir = testsupport::freshDirectory("mesh_effect");
    auto effect = madeMesh(system.get(), keys(writeSquare(dir)));
    // The empty texture and program keys must pass without any message.
    EXPECT_TRUE(platform::recordedMessages().empty());
    ASSERT_EQ(effect->mesh->partCount, 1);
    // p[0..2] translate, p[3..5] rotate in degrees, p[6..8] scale by axis and p[9] scales the
    // whole. With p[9] = 0.5 the square ends at x = 600, y = 450, so (500, 375) is its centre and
    // (700, 525) lies outside. A negative x marks a case with no pixel to cover.
    const struct {
        const char* name;
        float p[10];
        int x, y;      // a pixel that must be covered
        int offX, offY;  // one that must not
    } cases[] = {
        // Unit square at the origin: the upper-right quarter of the window.
        {"identity", {0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, 600, 450, 200, 150},
        {"translated", {-1, -1, 0, 0, 0, 0, 1, 1, 1, 1}, 200, 150, 600, 450},
        {"scaled by p[9]", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0.5f}, 500, 375, 700, 525},
        {"scale x only", {0, 0, 0, 0, 0, 0, 0.5f, 1, 1, 1}, 500, 550, 700, 450},
        {"rotated about z", {0, 0, 0, 0, 0, 90, 1, 1, 1, 1}, 200, 450, 600, 450},
        {"collapsed", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0}, -1, -1, 600, 450},
    };
    // Coverage should depend on placement alone, not on which way a case turns the square.
    glDisable(GL_CULL_FACE);
    for (const auto& c : cases) {
        identityView();
        // The current colour is black, so a bright pixel can only come from what the effect itself
        // sets up.
        glColor4f(0, 0, 0, 1);
        float params[100] = {};
        std::copy(c.p, c.p + 10, params);
        effect->render(params, 0.5f, 0.016f, 0, 1);
        if (c.x >= 0) {
            EXPECT_TRUE(lit(c.x, c.y)) << c.name;
        }
        EXPECT_FALSE(lit(c.offX, c.offY)) << c.name;
        // Element 12 is the x translation of a column-major matrix. The translated case would
        // leave -1 here if its transform stayed on the stack.
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        EXPECT_EQ(modelview[12], 0.0f) << c.name << ": matrix popped";
    }
    // The event parameters from p[10] on are zero, so the white diffuse material is not taken from
    // them.
    float diffuse[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 1.0f);
    EXPECT_EQ(diffuse[3], 1.0f);
}

TEST_F(MeshEffect, MeshEffectBindsItsTextureForTheDrawOnly) {
    const std::string dir = testsupport::freshDirectory("mesh_texture");
    ASSERT_TRUE(testsupport::writePng(dir + "/bands.png",
                                      testsupport::twoBands(4, 4, {255, 0, 0}, {0, 0, 255})));
    auto effect = madeMesh(system.get(), keys(writeSquare(dir), "", "", dir + "/bands.png"));
    ASSERT_NE(effect->texture2, nullptr);
    EXPECT_EQ(effect->texture0, nullptr);
    // Nearest sampling keeps the red and blue bands from blending, so the channels can be compared
    // with exactly 255.
    effect->texture2->setNearestFilter();
    identityView();
    float params[100] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    effect->render(params, 0.5f, 0.016f, 0, 1);
    // The square spans y 300 to 600, so y = 580 samples v of about 0.07 and y = 320 about 0.93.
    EXPECT_EQ(readPixel(600, 580).r, 255) << "v = 0, the picture's top row, at the top";
    EXPECT_EQ(readPixel(600, 320).b, 255);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unbound after the draw";
}

TEST_F(MeshEffect, MeshEffectWithPrograms) {
    const std::string dir = testsupport::freshDirectory("mesh_programs");
    const std::string vp = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    const std::string fp = "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND\n";
    testsupport::writeBytes(dir + "/vp.txt", {vp.begin(), vp.end()});
    testsupport::writeBytes(dir + "/fp.txt", {fp.begin(), fp.end()});
    auto effect = madeMesh(system.get(),
                           keys(writeSquare(dir), "", "", "", dir + "/vp.txt", dir + "/fp.txt"));
    EXPECT_TRUE(platform::recordedMessages().empty());
    ASSERT_NE(effect->vertexProgram, nullptr);
    ASSERT_NE(effect->fragmentProgram, nullptr);
    identityView();
    // Red here and green in the fragment program tell the two colour sources apart.
    glColor4f(1, 0, 0, 1);
    // The vertex program ignores the modelview, so the translation does not move the square.
    float params[100] = {-1, -1, 0, 0, 0, 0, 1, 1, 1, 1};
    effect->render(params, 0.5f, 0.016f, 0, 1);
    // An applied translation of (-1, -1) would have moved the square to the lower-left quarter and
    // left this pixel uncovered.
    const auto inside = readPixel(600, 450);
    EXPECT_EQ(inside.g, 255) << "fragment program colour";
    EXPECT_EQ(inside.r, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}

TEST_F(MeshEffect, MeshEffectWithoutAMeshSaysSoAndDrawsNothing) {
    auto effect = madeMesh(system.get(), keys(""));
    // One message comes from the key without a value, the second from the attempt to load the
    // mesh. The mesh object exists all the same, so render needs no special case for it.
    ASSERT_EQ(platform::recordedMessages().size(), 2u);
    EXPECT_EQ(platform::recordedMessages()[0].text, "Error: MeshFile not specified");
    EXPECT_EQ(platform::recordedMessages()[1].text, "Error: .ebr file not found");
    EXPECT_EQ(platform::recordedMessages()[1].title, "");
    ASSERT_NE(effect->mesh, nullptr);
    identityView();
    float params[100] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    effect->render(params, 0.5f, 0.016f, 0, 1);
    EXPECT_FALSE(lit(600, 450));

    // Without the key at all, findParam's own message comes first.
    platform::clearRecordedMessages();
    // The returned effect is destroyed at the end of this statement; only the messages it caused
    // are examined.
    madeMesh(system.get(), "Texture0=\r\nTexture1=\r\nTexture2=\r\nVertexProgram=\r\nFragmentProgram=\r\n");
    ASSERT_EQ(platform::recordedMessages().size(), 3u);
    EXPECT_EQ(platform::recordedMessages()[0].title, "MeshFile");
}
