#include "platform/gl_api.h"
#include "script/demo_file.h"
#include "script/system.h"
#include "shader_fixtures.h"
#include "shaders/bind_shader_effect.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <string>
#include <vector>

class BindShader : public testsupport::HeadlessGLTest {};

namespace {

using shadertest::writeShader;

// A program through the compatibility built-ins: position from gl_Vertex and the matrices,
// colour from a Uniform= vec3 and a float, dimmed by the event's local time.
std::string meshShaderText(const std::string& dir) {
    const std::string vertex = writeShader(dir, "mesh.vert",
        "#version 450 compatibility\n"
        "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n");
    const std::string fragment = writeShader(dir, "mesh.frag",
        "#version 450 compatibility\n"
        "uniform vec3 tint;\nuniform float gain;\nuniform float iTime;\n"
        "out vec4 colour;\n"
        "void main() { colour = vec4(tint * gain * (1.0 - iTime), 1.0); }\n");
    return "Vertex=" + vertex + "\r\nFragment=" + fragment + "\r\nUniform=tint:vec3\r\nUniform=gain:float\r\n";
}

void drawColouredSquare() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

// Records which GLSL program is bound when it renders.
class ProgramProbe : public Demo::Effect {
public:
    void render(float*, float, float, float, float) override {
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        seen.push_back(current);
    }
    std::vector<GLint> seen;
};

}  // namespace

// The geometry drawn after bind-shader takes its colour from the event's parameters and the
// local time; after shader-off the fixed-function colour is back.
TEST_F(BindShader, GeometryAfterItIsDrawnByTheProgramUntilShaderOff) {
    const std::string dir = testsupport::freshDirectory("bind_shader_draws");
    Demo::BindShaderEffect bind;
    bind.system = system.get();
    bind.init(meshShaderText(dir).c_str());
    ASSERT_TRUE(bind.problems().empty()) << bind.problems().front();
    EXPECT_FALSE(bind.failedToBuild());

    float params[Demo::eventParamCount] = {1.0f, 0.5f, 0.25f, 0.8f};
    bind.render(params, 0.5f, 1.0f / 60.0f, 10.0f, 4.0f);
    drawColouredSquare();
    const testsupport::Rgba shaded = testsupport::readPixel(400, 300);
    EXPECT_NEAR(shaded.r, 255 * 1.0 * 0.8 * 0.5, 1.0);
    EXPECT_NEAR(shaded.g, 255 * 0.5 * 0.8 * 0.5, 1.0);
    EXPECT_NEAR(shaded.b, 255 * 0.25 * 0.8 * 0.5, 1.0);

    Demo::ShaderOffEffect off;
    off.render(params, 0.5f, 1.0f / 60.0f, 10.0f, 4.0f);
    drawColouredSquare();
    const testsupport::Rgba plain = testsupport::readPixel(400, 300);
    EXPECT_EQ(plain.r, 0);
    EXPECT_EQ(plain.g, 255);
    EXPECT_EQ(plain.b, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The program stays bound for the rest of its layer and no further.
TEST_F(BindShader, TheProgramEndsWithItsLayer) {
    const std::string dir = testsupport::freshDirectory("bind_shader_layer");
    Demo::DemoScript script;
    script.effects = {{70, meshShaderText(dir)}, {0, ""}, {0, ""}};
    Demo::TimelineEvent e;
    e.start = 0.0f, e.duration = 10.0f;
    e.layer = 3, e.effectIndex = 0;
    script.events.push_back(e);
    e.effectIndex = 1;
    script.events.push_back(e);  // after the bind, same layer
    e.layer = 4, e.effectIndex = 2;
    script.events.push_back(e);  // the next layer

    auto* bind = new Demo::BindShaderEffect;
    auto* sameLayer = new ProgramProbe;
    auto* nextLayer = new ProgramProbe;
    std::vector<Demo::Effect*> effects = {bind, sameLayer, nextLayer};
    for (Demo::Effect* effect : effects) effect->system = system.get();
    bind->init(script.effects[0].text.c_str());
    ASSERT_TRUE(bind->program().ok());
    system->install(script, effects);

    system->drawFrame(1.0f, 1.0f / 60.0f);
    ASSERT_EQ(sameLayer->seen.size(), 1u);
    ASSERT_EQ(nextLayer->seen.size(), 1u);
    EXPECT_EQ(sameLayer->seen[0], static_cast<GLint>(bind->program().name()));
    EXPECT_EQ(nextLayer->seen[0], 0);
    GLint after = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &after);
    EXPECT_EQ(after, 0);
}

// A program that does not build binds nothing, says where, and counts as a failed build so
// a live reload keeps the last good one.
TEST_F(BindShader, AProgramThatDoesNotBuildBindsNothingAndSaysWhere) {
    const std::string dir = testsupport::freshDirectory("bind_shader_error");
    const std::string vertex = writeShader(dir, "v.vert",
        "#version 450 compatibility\nvoid main() { gl_Position = gl_Vertex; }\n");
    const std::string fragment = writeShader(dir, "bad.frag",
        "#version 450 compatibility\nout vec4 c;\nvoid main() {\n  c = colr;\n}\n");
    Demo::BindShaderEffect bind;
    bind.system = system.get();
    bind.init(("Vertex=" + vertex + "\r\nFragment=" + fragment + "\r\n").c_str());
    EXPECT_TRUE(bind.failedToBuild());
    ASSERT_FALSE(bind.problems().empty());
    EXPECT_EQ(bind.problems().front().rfind(fragment + ":4: ", 0), 0u) << bind.problems().front();
    float params[Demo::eventParamCount] = {};
    glUseProgram(0);
    bind.render(params, 0.5f, 1.0f / 60.0f, 0.0f, 1.0f);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

// A channel is sampled as its Filter says: a 2 x 2 picture read between its two bottom texels
// gives the left one with nearest and a quarter of the right one with linear.
TEST_F(BindShader, ChannelsAreSampledAsTheirFilterSays) {
    const std::string dir = testsupport::freshDirectory("bind_shader_filter");
    testsupport::Picture picture{2, 2, 3, {0, 0, 0, 0, 0, 0, 200, 0, 0, 40, 0, 0}};  // bottom: 200, 40
    ASSERT_TRUE(testsupport::writePng(dir + "/four.png", picture));
    const std::string vertex = writeShader(dir, "flat.vert",
        "#version 450 compatibility\nvoid main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n");
    const std::string fragment = writeShader(dir, "flat.frag",
        "#version 450 compatibility\nuniform sampler2D iChannel0;\nout vec4 colour;\n"
        "void main() { colour = vec4(texture(iChannel0, vec2(0.375, 0.25)).rgb, 1.0); }\n");
    const struct {
        const char* filter;
        double red;
    } cases[] = {{"nearest", 200.0}, {"linear", 0.75 * 200.0 + 0.25 * 40.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        Demo::BindShaderEffect bind;
        bind.system = system.get();
        const std::string text = "Vertex=" + vertex + "\r\nFragment=" + fragment + "\r\nChannel0=" + dir +
                                 "/four.png\r\nFilter0=" + c.filter + "\r\n";
        bind.init(text.c_str());
        ASSERT_TRUE(bind.problems().empty()) << bind.problems().front();
        float params[Demo::eventParamCount] = {};
        bind.render(params, 0.5f, 1.0f / 60.0f, 0.0f, 4.0f);
        drawColouredSquare();
        EXPECT_NEAR(testsupport::readPixel(400, 300).r, c.red, 1.5);
        glUseProgram(0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
