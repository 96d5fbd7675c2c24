// A deleted effect deletes every GL name it made: the effects that load textures, programs and
// meshes, made by id as the loader makes them.
#include "effects/primitive_effect_types.h"
#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <initializer_list>
#include <memory>
#include <string>

using testsupport::addedGLNames;
using testsupport::liveGLNames;

class EffectGLNames : public testsupport::HeadlessGLTest {};

namespace {

std::string writeText(const std::string& path, const std::string& text) {
    testsupport::writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    return path;
}

}  // namespace

TEST_F(EffectGLNames, DeletedEffectsLeaveNoNames) {
    const std::string dir = testsupport::freshDirectory("effect_gl_names");
    const testsupport::Picture grey = testsupport::filled(8, 8, {128, 128, 128});
    ASSERT_TRUE(testsupport::writeJpeg(dir + "/a.jpg", grey));
    ASSERT_TRUE(testsupport::writePng(dir + "/b.png", grey));
    const std::string vp =
        writeText(dir + "/vp.txt", "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    const std::string fp =
        writeText(dir + "/fp.txt", "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND\n");
    Demo::EbrPartData square;
    square.name = "square";
    square.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    square.texCoords = {0, 1, 1, 1, 1, 0, 0, 0};
    square.indices = {0, 1, 2, 0, 2, 3};
    const std::string mesh = dir + "/square.ebr";
    ASSERT_TRUE(Demo::writeEbr(mesh.c_str(), {square}));
    const std::string jpg = dir + "/a.jpg", png = dir + "/b.png";

    const struct {
        int id;
        std::string text;
        size_t textures, programs;
    } cases[] = {
        {15, "Texture0=" + jpg + "\r\nTexture1=" + png + "\r\nTexture2=" + jpg + "\r\n", 3, 0},
        {21, "Vertex Program=" + vp + "\r\n", 0, 1},
        {23, "Fragment Program=" + fp + "\r\n", 0, 1},
        {33, "Texture=" + png + "\r\n", 1, 0},
        {40,
         "MeshFile=" + mesh + "\r\nTexture0=" + jpg + "\r\nTexture1=" + png + "\r\nTexture2=" +
             jpg + "\r\nVertexProgram=" + vp + "\r\nFragmentProgram=" + fp + "\r\n",
         3, 2},
    };
    Demo::registerPrimitiveEffectTypes();
    float params[100] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const testsupport::GLNames before = liveGLNames();
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(c.id));
        ASSERT_NE(effect, nullptr);
        effect->system = system.get();
        effect->init(c.text.c_str());
        effect->render(params, 0.5f, 0.016f, 0.0f, 1.0f);
        // The binding effects leave their targets on; the next case draws without them.
        for (GLenum target : {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB, GL_TEXTURE_2D})
            glDisable(target);
        const testsupport::GLNames made = addedGLNames(before, liveGLNames());
        EXPECT_EQ(made.textures.size(), c.textures);
        EXPECT_EQ(made.programs.size(), c.programs);
        effect.reset();
        for (GLuint name : made.textures) EXPECT_FALSE(glIsTexture(name)) << name;
        for (GLuint name : made.programs) EXPECT_FALSE(glIsProgramARB(name)) << name;
        EXPECT_EQ(liveGLNames(), before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_TRUE(platform::recordedMessages().empty());
}
