#include "platform/gl_api.h"
#include "shader_fixtures.h"
#include "shaders/program_files.h"
#include "shaders/uniform_declarations.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <string>
#include <vector>

class DeclaredUniforms : public testsupport::HeadlessGLTest {};

namespace {

using shadertest::writeShader;

const std::vector<Demo::UniformDeclaration> declarations = {{"vec3", "tint"}, {"float", "gain"}};

}  // namespace

// Declarations go after the version line and the #extension lines that follow it, each once;
// the source's own lines keep their numbers.
TEST(UniformDeclarationText, GoesAfterVersionAndExtensions) {
    const std::string dir = testsupport::freshDirectory("declared_text");
    const std::string path = writeShader(dir, "a.glsl",
        "#version 410 core\n"
        "// the extensions it needs\n"
        "#extension GL_ARB_shader_bit_encoding : enable\n"
        "\n"
        "uniform float gain;\n"
        "out vec4 c;\n"
        "void main() { c = vec4(tint, gain); }\n");
    const Demo::ShaderSource declared = Demo::declareUniforms(Demo::loadShaderSource(path), declarations);
    ASSERT_TRUE(declared.ok());
    const std::string text = declared.text();
    const size_t extension = text.find("#extension");
    const size_t tint = text.find("uniform vec3 tint;");
    ASSERT_NE(tint, std::string::npos) << text;
    EXPECT_LT(extension, tint);
    EXPECT_LT(tint, text.find("uniform float gain;"));
    EXPECT_EQ(text.find("uniform float gain;"), text.rfind("uniform float gain;"));
    ASSERT_EQ(declared.pieces.size(), 3u);
    EXPECT_EQ(declared.pieces[2].firstLine, 5);
    EXPECT_EQ(declared.sources.path(declared.pieces[1].source), Demo::declaredUniformsName);
}

// In either form the source compiles with the declared uniforms, and a compiler error after
// them still names the line the user wrote.
TEST_F(DeclaredUniforms, BothFormsCompileAndKeepTheirLineNumbers) {
    const std::string dir = testsupport::freshDirectory("declared_programs");
    const struct {
        const char* form;
        const char* good;
        const char* bad;  // the error on line 4
    } cases[] = {
        {"shadertoy",
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(tint, gain); }\n",
         "// a\n// b\nvoid mainImage(out vec4 c, in vec2 p) {\n    c = vec4(tint, nope);\n}\n"},
        {"plain",
         "#version 330 core\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(tint, gain); }\n",
         "#version 330 core\nlayout(location = 0) out vec4 c;\nvoid main() {\n    c = vec4(tint, nope);\n}\n"},
        {"plain declaring one itself",
         "#version 330 core\nuniform vec3 tint;\nout vec4 c;\nvoid main() { c = vec4(tint, gain); }\n",
         "#version 330 core\nuniform vec3 tint;\nout vec4 c;\nvoid main() { c = vec4(tint, nope); }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const Demo::PassProgram good =
            Demo::loadPassProgram(writeShader(dir, "good.glsl", c.good), declarations);
        ASSERT_TRUE(good.program.ok()) << good.program.problems()[0].text();
        EXPECT_NE(good.program.findUniform("tint"), nullptr);
        EXPECT_NE(good.program.findUniform("gain"), nullptr);
        const std::string bad = writeShader(dir, "bad.glsl", c.bad);
        const Demo::PassProgram broken = Demo::loadPassProgram(bad, declarations);
        ASSERT_FALSE(broken.program.problems().empty());
        EXPECT_EQ(broken.program.problems()[0].path, bad);
        EXPECT_EQ(broken.program.problems()[0].line, 4) << broken.program.problems()[0].text();
    }
}
