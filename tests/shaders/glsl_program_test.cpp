#include "platform/gl_api.h"
#include "shader_fixtures.h"
#include "shaders/glsl_program.h"
#include "shaders/program_files.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <string>
#include <utility>
#include <vector>

class ShaderPrograms : public testsupport::HeadlessGLTest {};

namespace {

using shadertest::writeShader;

// A program whose fragment stage keeps every uniform below active.
Demo::GlslProgram uniformProgram(const std::string& dir) {
    const std::string vertex = writeShader(dir, "u.vert",
        "#version 450 compatibility\nvoid main() { gl_Position = vec4(0.0); }\n");
    const std::string fragment = writeShader(dir, "u.frag",
        "#version 450 compatibility\n"
        "uniform float f;\nuniform vec2 v2;\nuniform vec3 v3;\nuniform vec4 v4;\nuniform int i;\n"
        "uniform float fa[4];\nuniform vec3 va[3];\nuniform sampler2D s;\n"
        "out vec4 c;\n"
        "void main() {\n"
        "    c = vec4(f + v2.x + v3.y + v4.w + float(i) + fa[i & 3] + va[i % 3].z)\n"
        "        + texture(s, v2);\n"
        "}\n");
    return Demo::loadMeshProgram(vertex, fragment);
}

}  // namespace

// Each setter reaches the uniform it names, bound or not; array elements go where they
// belong; a name the program lacks is ignored without a GL error.
TEST_F(ShaderPrograms, SettersReachTheirUniforms) {
    Demo::GlslProgram program = uniformProgram(testsupport::freshDirectory("program_setters"));
    ASSERT_TRUE(program.ok()) << program.problems()[0].text();
    glUseProgram(0);
    const float fa[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float va[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* read;  // the uniform read back
        void (*set)(Demo::GlslProgram&, const float*, const float*);
        std::vector<float> expected;
    } cases[] = {
        {"f", [](Demo::GlslProgram& p, const float*, const float*) { p.setFloat("f", 1.5f); }, {1.5f}},
        {"v2", [](Demo::GlslProgram& p, const float*, const float*) { p.setVec2("v2", 2, 3); }, {2, 3}},
        {"v3", [](Demo::GlslProgram& p, const float*, const float*) { p.setVec3("v3", 4, 5, 6); },
         {4, 5, 6}},
        {"v4", [](Demo::GlslProgram& p, const float*, const float*) { p.setVec4("v4", 7, 8, 9, 10); },
         {7, 8, 9, 10}},
        {"fa[0]", [](Demo::GlslProgram& p, const float* a, const float*) { p.setFloatArray("fa", 4, a); },
         {1}},
        {"fa[3]", [](Demo::GlslProgram& p, const float* a, const float*) { p.setFloatArray("fa", 4, a); },
         {4}},
        {"va[2]", [](Demo::GlslProgram& p, const float*, const float* v) { p.setVec3Array("va", 3, v); },
         {7, 8, 9}},
        {"va[1]", [](Demo::GlslProgram& p, const float*, const float* v) { p.setVec3Array("va[1]", 2, v); },
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        c.set(program, fa, va);
        const int at = program.location(c.read);
        ASSERT_GE(at, 0) << c.read;
        float got[4] = {0, 0, 0, 0};
        glGetUniformfv(program.name(), at, got);
        EXPECT_EQ(std::vector<float>(got, got + c.expected.size()), c.expected) << c.read;
    }
    program.setInt("i", 7);
    GLint i = 0;
    glGetUniformiv(program.name(), program.location("i"), &i);
    EXPECT_EQ(i, 7);

    EXPECT_EQ(program.location("nothing"), -1);
    EXPECT_EQ(program.location("nothing"), -1);
    program.setFloat("nothing", 1.0f);
    program.setVec3Array("nothing", 3, va);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderPrograms, ActiveUniformsAreListedWithTypeAndSize) {
    Demo::GlslProgram program = uniformProgram(testsupport::freshDirectory("program_uniforms"));
    ASSERT_TRUE(program.ok()) << program.problems()[0].text();
    const struct {
        const char* name;
        GLenum type;
        int size;
    } expected[] = {
        {"f", GL_FLOAT, 1},      {"v2", GL_FLOAT_VEC2, 1}, {"v3", GL_FLOAT_VEC3, 1},
        {"v4", GL_FLOAT_VEC4, 1}, {"i", GL_INT, 1},         {"fa", GL_FLOAT, 4},
        {"va", GL_FLOAT_VEC3, 3}, {"s", GL_SAMPLER_2D, 1},
    };
    EXPECT_EQ(program.uniforms().size(), std::size(expected));
    for (const auto& e : expected) {
        const Demo::GlslProgram::Uniform* u = program.findUniform(e.name);
        ASSERT_NE(u, nullptr) << e.name;
        EXPECT_EQ(u->type, e.type) << e.name;
        EXPECT_EQ(u->size, e.size) << e.name;
        EXPECT_EQ(u->location, glGetUniformLocation(program.name(), e.name)) << e.name;
        EXPECT_EQ(program.location(e.name), u->location) << e.name;
    }
}

// The program is deleted with its owner; a move hands it over and leaves an empty program.
TEST_F(ShaderPrograms, OwnerDeletesItsProgramAndMovesHandItOver) {
    const std::string dir = testsupport::freshDirectory("program_owner");
    GLuint name = 0;
    {
        Demo::GlslProgram first = uniformProgram(dir);
        name = first.name();
        ASSERT_NE(name, 0u);
        EXPECT_TRUE(glIsProgram(name));
        Demo::GlslProgram second(std::move(first));
        EXPECT_EQ(first.name(), 0u);
        EXPECT_FALSE(first.ok());
        EXPECT_EQ(second.name(), name);
        Demo::GlslProgram third;
        third = std::move(second);
        EXPECT_EQ(third.name(), name);
        EXPECT_GE(third.location("f"), 0);
        EXPECT_TRUE(glIsProgram(name));
    }
    EXPECT_FALSE(glIsProgram(name));

    // Assigning over a program deletes the one it held.
    Demo::GlslProgram held = uniformProgram(dir);
    const GLuint old = held.name();
    held = uniformProgram(dir);
    EXPECT_FALSE(glIsProgram(old));
    EXPECT_TRUE(glIsProgram(held.name()));
}

// A geometry program is both files as written, includes expanded: here GLSL 1.20 drawing
// immediate-mode vertices with a colour set through the program.
TEST_F(ShaderPrograms, MeshProgramDrawsAsWritten) {
    const std::string dir = testsupport::freshDirectory("program_mesh");
    const std::string vertex = writeShader(dir, "flat.vert",
        "#version 120\nvoid main() { gl_Position = gl_Vertex; }\n");
    writeShader(dir, "common/tint.glsl", "uniform vec4 tint;\n");
    const std::string fragment = writeShader(dir, "flat.frag",
        "#version 120\n#include \"common/tint.glsl\"\nvoid main() { gl_FragColor = tint; }\n");
    Demo::GlslProgram program = Demo::loadMeshProgram(vertex, fragment);
    ASSERT_TRUE(program.ok()) << program.problems()[0].text();
    program.setVec4("tint", 0.2f, 0.6f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    program.use();
    glBegin(GL_TRIANGLES);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glUseProgram(0);
    const testsupport::Rgba inside = testsupport::readPixel(100, 100);
    EXPECT_EQ(inside.r, 51);
    EXPECT_EQ(inside.g, 153);
    EXPECT_EQ(inside.b, 255);
    const testsupport::Rgba outside = testsupport::readPixel(700, 500);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);
}
