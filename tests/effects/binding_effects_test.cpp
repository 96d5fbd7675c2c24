#include "effects/binding_effects.h"
#include "effects/primitive_effect_types.h"
#include "effects/textured_rectangle_effect.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <memory>
#include <string>

using testsupport::readPixel;

class BindingEffects : public testsupport::HeadlessGLTest {};

namespace {

// An effect as the loader makes it: created by id, given the system, initialised.
template <class T>
std::unique_ptr<T> made(int id, Demo::System* system, const std::string& paramText) {
    Demo::registerPrimitiveEffectTypes();
    Demo::Effect* effect = Demo::createEffect(id);
    EXPECT_NE(dynamic_cast<T*>(effect), nullptr) << "id " << id;
    effect->system = system;
    effect->init(paramText.c_str());
    return std::unique_ptr<T>(static_cast<T*>(effect));
}

void render(Demo::Effect& effect, float* params) { effect.render(params, 0.5f, 0.016f, 0.0f, 1.0f); }

GLuint boundTexture() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return GLuint(name);
}

}  // namespace

TEST_F(BindingEffects, TextureBindingLeavesTheLastGivenTextureBound) {
    const std::string dir = testsupport::freshDirectory("bind_textures");
    for (const char* name : {"/a.png", "/b.png", "/c.png"})
        ASSERT_TRUE(testsupport::writePng(dir + name, testsupport::filled(2, 2, {1, 2, 3})));
    const struct {
        std::string text;
        int expected;  // index of the texture left bound, -1: none given
    } cases[] = {
        {"Texture0=\r\nTexture1=" + dir + "/b.png\r\nTexture2=\r\n", 1},
        {"Texture0=" + dir + "/a.png\r\nTexture1=" + dir + "/b.png\r\nTexture2=" + dir +
             "/c.png\r\n", 2},
        {"Texture0=\r\nTexture1=\r\nTexture2=\r\n", -1},
    };
    for (const auto& c : cases) {
        auto effect = made<Demo::TextureBindingEffect>(15, system.get(), c.text);
        EXPECT_TRUE(platform::recordedMessages().empty()) << c.text;
        Demo::Texture* textures[] = {effect->texture0.get(), effect->texture1.get(),
                                     effect->texture2.get()};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(textures[i] != nullptr, c.expected == 2 || i == c.expected) << c.text;
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        float params[100] = {};
        render(*effect, params);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << c.text;
        EXPECT_EQ(boundTexture(), c.expected < 0 ? 0u : textures[c.expected]->glName) << c.text;
    }
}

TEST_F(BindingEffects, ProgramBindingFeedsTenLocalsAndStaysBound) {
    const std::string dir = testsupport::freshDirectory("bind_programs");
    testsupport::writeBytes(dir + "/vp.txt", [] {
        const std::string s = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
        return std::vector<unsigned char>(s.begin(), s.end());
    }());
    testsupport::writeBytes(dir + "/fp.txt", [] {
        const std::string s = "!!ARBfp1.0\nMOV result.color, program.local[9];\nEND\n";
        return std::vector<unsigned char>(s.begin(), s.end());
    }());
    const struct {
        int id;
        const char* key;
        const char* file;
        GLenum target;
    } cases[] = {
        {21, "Vertex Program", "/vp.txt", GL_VERTEX_PROGRAM_ARB},
        {23, "Fragment Program", "/fp.txt", GL_FRAGMENT_PROGRAM_ARB},
    };
    float params[100];
    for (int i = 0; i < 100; ++i) params[i] = float(i) * 0.5f;
    for (const auto& c : cases) {
        // Given: bound, enabled, locals 0 to 9 from params 0 to 39.
        auto effect = made<Demo::Effect>(c.id, system.get(),
                                         std::string(c.key) + "=" + dir + c.file + "\r\n");
        EXPECT_TRUE(platform::recordedMessages().empty()) << c.key;
        glDisable(c.target);
        render(*effect, params);
        EXPECT_TRUE(glIsEnabled(c.target)) << c.key;
        for (unsigned int i = 0; i < 10; ++i) {
            float local[4] = {};
            glGetProgramLocalParameterfvARB(c.target, i, local);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(local[k], params[4 * i + k]) << c.key << " " << i;
        }
        GLint bound = 0;
        glGetProgramivARB(c.target, GL_PROGRAM_BINDING_ARB, &bound);
        glDisable(c.target);

        // Empty value: nothing loaded, nothing changed by render.
        auto none = made<Demo::Effect>(c.id, system.get(), std::string(c.key) + "=\r\n");
        render(*none, params);
        EXPECT_FALSE(glIsEnabled(c.target)) << c.key;
        GLint after = 0;
        glGetProgramivARB(c.target, GL_PROGRAM_BINDING_ARB, &after);
        EXPECT_EQ(after, bound);

        // The key without its space is another key: findParam reports it missing.
        platform::clearRecordedMessages();
        std::string spaceless = c.key;
        spaceless.erase(spaceless.find(' '), 1);
        made<Demo::Effect>(c.id, system.get(), spaceless + "=" + dir + c.file + "\r\n");
        ASSERT_EQ(platform::recordedMessages().size(), 1u);
        EXPECT_EQ(platform::recordedMessages()[0].title, c.key);
        platform::clearRecordedMessages();
    }
}

// The rectangle's corners follow the parameters; a file picture stands upright in it.
TEST_F(BindingEffects, TexturedRectangleDrawsUprightAndPutsTheStateBack) {
    const std::string dir = testsupport::freshDirectory("rectangle");
    ASSERT_TRUE(testsupport::writePng(dir + "/bands.png",
                                      testsupport::twoBands(4, 4, {255, 0, 0}, {0, 0, 255})));
    auto textured = made<Demo::TexturedRectangleEffect>(33, system.get(),
                                                        "Texture=" + dir + "/bands.png\r\n");
    auto plain = made<Demo::TexturedRectangleEffect>(33, system.get(), "Texture=\r\n");
    ASSERT_NE(textured->texture, nullptr);
    textured->texture->setNearestFilter();
    EXPECT_EQ(plain->texture, nullptr);

    glClear(GL_COLOR_BUFFER_BIT);
    float params[100] = {-0.5f, -0.5f, 1.0f, 1.0f, 1, 1, 1, 1};
    render(*textured, params);
    EXPECT_EQ(readPixel(400, 440).r, 255) << "top of the rectangle: the picture's top row";
    EXPECT_EQ(readPixel(400, 160).b, 255);
    EXPECT_EQ(readPixel(150, 300).r, 0) << "outside";
    EXPECT_EQ(readPixel(150, 300).b, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    glClear(GL_COLOR_BUFFER_BIT);
    float half[100] = {0.0f, 0.0f, 1.0f, 1.0f, 0, 1, 0, 0.5f};
    render(*plain, half);
    EXPECT_NEAR(readPixel(600, 450).g, 128, 1) << "flat, alpha-blended";
    EXPECT_EQ(readPixel(200, 150).g, 0);

    // Mirrored rectangle (negative size) draws too: culling is off only if the caller says so.
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT);
    float mirrored[100] = {0.5f, 0.5f, -1.0f, -1.0f, 1, 1, 1, 1};
    render(*textured, mirrored);
    EXPECT_EQ(readPixel(400, 160).r, 255) << "mirrored: the top row at the bottom";

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint src = 0, dst = 0, mode = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(mode, GL_MODELVIEW);
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[3], 1.0f);
}
