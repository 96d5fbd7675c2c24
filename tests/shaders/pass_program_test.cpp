#include "platform/gl_api.h"
#include "shader_fixtures.h"
#include "shaders/full_screen_triangle.h"
#include "shaders/program_files.h"
#include "shell/gl_window.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <string>

class ShaderPasses : public testsupport::HeadlessGLTest {};

namespace {

using shadertest::writeShader;

constexpr int width = 800;
constexpr int height = 600;

void draw(Demo::GlslProgram& program) {
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    program.use();
    Demo::drawFullScreenTriangle();
    glUseProgram(0);
}

int byte(double v) { return int(std::lround(v * 255.0)); }

// The pixel at (x, y) against the colour computed on the CPU, one step of rounding apart.
void expectPixel(int x, int y, double r, double g, double b) {
    const testsupport::Rgba p = testsupport::readPixel(x, y);
    EXPECT_LE(std::abs(p.r - byte(r)), 1) << "red at " << x << "," << y;
    EXPECT_LE(std::abs(p.g - byte(g)), 1) << "green at " << x << "," << y;
    EXPECT_LE(std::abs(p.b - byte(b)), 1) << "blue at " << x << "," << y;
    EXPECT_EQ(p.a, 255);
}

double fract(double v) { return v - std::floor(v); }

const struct {
    int x, y;
} points[] = {{0, 0}, {400, 300}, {799, 599}, {123, 456}, {640, 100}, {3, 590}};

}  // namespace

// A Shadertoy source draws from fragCoord and iTime exactly as the same formula on the CPU.
TEST_F(ShaderPasses, ShadertoySourceDrawsFromFragCoordAndTime) {
    const std::string dir = testsupport::freshDirectory("shadertoy_pixels");
    const std::string path = writeShader(dir, "stripes.glsl",
        "// Stripes that move with time.\n"
        "void mainImage( out vec4 fragColor,in vec2 fragCoord )\n"
        "{\n"
        "    vec2 uv = fragCoord / iResolution.xy;\n"
        "    fragColor = vec4(uv.x, fract(fragCoord.y / 64.0), fract(iTime * 0.25 + uv.y), 1.0);\n"
        "}\n");
    Demo::PassProgram pass = Demo::loadPassProgram(path);
    ASSERT_TRUE(pass.program.ok()) << pass.program.problems()[0].text();
    EXPECT_EQ(pass.form, Demo::SourceForm::Shadertoy);
    const float time = 1.7f;
    pass.program.setVec3("iResolution", float(width), float(height), 1.0f);
    pass.program.setFloat("iTime", time);
    draw(pass.program);
    for (const auto& p : points) {
        const double x = p.x + 0.5;
        const double y = p.y + 0.5;
        expectPixel(p.x, p.y, x / width, fract(y / 64.0), fract(time * 0.25 + y / height));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What pasted sources commonly hold compiles on desktop GLSL and draws what it says.
TEST_F(ShaderPasses, ShadertoySourcesAsPastedCompile) {
    const std::string dir = testsupport::freshDirectory("shadertoy_pasted");
    writeShader(dir, "lib/entry.glsl",
                "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.2, 0.4, 0.6, 1.0); }\n");
    writeShader(dir, "lib/bom.glsl", "\xEF\xBB\xBF" "vec4 colour() { return vec4(0.2, 0.4, 0.6, 1.0); }\n");
    writeShader(dir, "common.glsl",
                "// shared by every pass\n#define ENTRY void mainImage(out vec4 c, in vec2 p)\n"
                "const vec3 base = vec3(0.2, 0.4, 0.6);\n");
    const std::string common = dir + "/common.glsl";
    const struct {
        const char* what;
        const char* text;
        std::string common;  // empty: none
    } cases[] = {
        {"ES version and precision",
         "#version 300 es\nprecision highp float;\nprecision mediump int;\n"
         "void mainImage(out vec4 c, in vec2 p) { highp float k = 0.4; c = vec4(0.2, k, 0.6, 1.0); }\n", ""},
        {"words desktop GLSL reserves",
         "float buffer = 0.2;\nfloat precise(float x) { return x; }\n"
         "void mainImage(out vec4 c, in vec2 p) {\n"
         "    vec3 shared = vec3(buffer, precise(0.4), 0.6);\n    c = vec4(shared, 1.0);\n}\n", ""},
        {"its own uniform declaration",
         "uniform vec3 iResolution;\n"
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(iResolution.x / 4000.0, 0.4, 0.6, 1.0); }\n", ""},
        {"channel arrays and the frame",
         "void mainImage(out vec4 c, in vec2 p) {\n"
         "    c = vec4(iChannelTime[2], iChannelResolution[1].y, float(iFrame) / 10.0, 1.0);\n}\n", ""},
        {"legacy texture2D",
         "void mainImage(out vec4 c, in vec2 p) {\n"
         "    c = texture2D(iChannel0, p / iResolution.xy) + vec4(0.2, 0.4, 0.6, 0.0);\n}\n", ""},
        {"entry point in an include", "#include \"lib/entry.glsl\"\n", ""},
        {"mainImage from a macro",
         "#define F(name) void name(out vec4 O, vec2 U)\nF(mainImage) { O = vec4(0.2, 0.4, 0.6, 1.0); }\n", ""},
        {"export wrapper without a version",
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.2, 0.4, 0.6, 1.0); }\n"
         "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }\n", ""},
        {"export wrapper with an ES version",
         "#version 300 es\nprecision highp float;\nuniform vec3 iResolution;\nout vec4 outColour;\n"
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.2, 0.4, 0.6, 1.0); }\n"
         "void main(void)\n{\n  mainImage(outColour, gl_FragCoord.xy);\n}\n", ""},
        {"byte order marks in the file and its include",
         "\xEF\xBB\xBF" "#include \"lib/bom.glsl\"\nvoid mainImage(out vec4 c, in vec2 p) { c = colour(); }\n", ""},
        {"HW_PERFORMANCE",
         "void mainImage(out vec4 c, in vec2 p) {\n#if HW_PERFORMANCE == 1\n"
         "    c = vec4(0.2, 0.4, 0.6, 1.0);\n#else\n    c = vec4(1.0);\n#endif\n}\n", ""},
        {"Common in front, its macro making mainImage", "ENTRY { c = vec4(base, 1.0); }\n", common},
        {"its own HW_PERFORMANCE",
         "#define HW_PERFORMANCE 0\nvoid mainImage(out vec4 c, in vec2 p) {\n#if HW_PERFORMANCE == 0\n"
         "    c = vec4(0.2, 0.4, 0.6, 1.0);\n#else\n    c = vec4(1.0);\n#endif\n}\n", ""},
    };
    const float times[4] = {0.0f, 0.0f, 0.2f, 0.0f};
    const float sizes[12] = {0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0, 0, 0};
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);  // no image: samples read (0, 0, 0, 1)
    for (const auto& c : cases) {
        const std::string path = writeShader(dir, "toy.glsl", c.text);
        Demo::PassProgram pass = Demo::loadPassProgram(path, c.common, {});
        ASSERT_TRUE(pass.program.ok()) << c.what << ": " << pass.program.problems()[0].text();
        EXPECT_EQ(pass.form, Demo::SourceForm::Shadertoy) << c.what;
        pass.program.setVec3("iResolution", float(width), float(height), 1.0f);
        pass.program.setFloatArray("iChannelTime", 4, times);
        pass.program.setVec3Array("iChannelResolution", 4, sizes);
        pass.program.setInt("iFrame", 6);
        pass.program.setInt("iChannel0", 0);
        Demo::clearScreen();
        draw(pass.program);
        SCOPED_TRACE(c.what);
        expectPixel(10, 10, 0.2, 0.4, 0.6);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A Bonzomatic source compiles as written: out_texcoord spans the viewport from 0 to 1, the
// time uniform arrives, and the active uniforms say which of Bonzomatic's the source uses.
TEST_F(ShaderPasses, BonzomaticSourceDrawsTexcoordAndTime) {
    const std::string dir = testsupport::freshDirectory("bonzomatic_pixels");
    const std::string path = writeShader(dir, "pulse.glsl",
        "#version 410 core\n"
        "\n"
        "uniform float fGlobalTime; // seconds\n"
        "uniform sampler2D texNoise;\n"
        "uniform float fUnused;\n"
        "\n"
        "in vec2 out_texcoord;\n"
        "layout(location = 0) out vec4 out_color;\n"
        "\n"
        "void main(void)\n"
        "{\n"
        "    out_color = vec4(out_texcoord, fract(fGlobalTime * 0.5), 1.0);\n"
        "    if (out_texcoord.x < 0.0) out_color = texture(texNoise, out_texcoord);\n"
        "}\n");
    Demo::PassProgram pass = Demo::loadPassProgram(path);
    ASSERT_TRUE(pass.program.ok()) << pass.program.problems()[0].text();
    EXPECT_EQ(pass.form, Demo::SourceForm::Plain);

    ASSERT_EQ(pass.program.uniforms().size(), 2u);
    const Demo::GlslProgram::Uniform* time = pass.program.findUniform("fGlobalTime");
    const Demo::GlslProgram::Uniform* noise = pass.program.findUniform("texNoise");
    ASSERT_TRUE(time && noise);
    EXPECT_EQ(time->type, GLenum(GL_FLOAT));
    EXPECT_EQ(noise->type, GLenum(GL_SAMPLER_2D));
    EXPECT_EQ(time->size, 1);
    EXPECT_EQ(pass.program.findUniform("fUnused"), nullptr);

    const float seconds = 3.3f;
    pass.program.setFloat("fGlobalTime", seconds);
    draw(pass.program);
    for (const auto& p : points)
        expectPixel(p.x, p.y, (p.x + 0.5) / width, (p.y + 0.5) / height, fract(seconds * 0.5));
}

// The vertex stage takes the fragment's version and profile, so each links and draws.
TEST_F(ShaderPasses, PlainSourcesOfEachVersionLinkWithTheTriangle) {
    const std::string dir = testsupport::freshDirectory("plain_versions");
    const struct {
        const char* version;
        const char* declarations;
    } cases[] = {
        {"#version 130", "in vec2 out_texcoord;\nout vec4 colour;"},
        {"#version 330 core", "in vec2 out_texcoord;\nlayout(location = 0) out vec4 colour;"},
        {"#version 410 core", "in vec2 out_texcoord;\nlayout(location = 0) out vec4 colour;"},
        {"#version 430 core", "in vec2 out_texcoord;\nlayout(location = 0) out vec4 colour;"},
        {"#version 450 compatibility", "in vec2 out_texcoord;\nout vec4 colour;"},
        {"#version 300 es",
         "precision mediump float;\nin vec2 out_texcoord;\nlayout(location = 0) out vec4 colour;"},
    };
    for (const auto& c : cases) {
        const std::string path = writeShader(dir, "plain.glsl",
            std::string(c.version) + "\n" + c.declarations +
                "\nvoid main() { colour = vec4(out_texcoord, 0.25, 1.0); }\n");
        Demo::PassProgram pass = Demo::loadPassProgram(path);
        ASSERT_TRUE(pass.program.ok()) << c.version << ": " << pass.program.problems()[0].text();
        Demo::clearScreen();
        draw(pass.program);
        SCOPED_TRACE(c.version);
        expectPixel(200, 450, 200.5 / width, 450.5 / height, 0.25);
    }
}

// Compile errors, with and without includes and in either form, name the file and line the
// user wrote; what cannot be a pass says so. The program is then empty.
TEST_F(ShaderPasses, ProblemsNameTheFileAndLine) {
    const std::string dir = testsupport::freshDirectory("pass_problems");
    const std::string plain = writeShader(dir, "bad.glsl",
        "#version 410 core\nin vec2 out_texcoord;\nout vec4 c;\nvoid main() {\n"
        "    c = vec4(nothing);\n}\n");
    const std::string plainInclude = writeShader(dir, "badinc.glsl",
        "#version 410 core\n#include \"inc/lib.glsl\"\nout vec4 c;\n"
        "void main() { c = vec4(g()); }\n");
    writeShader(dir, "inc/lib.glsl", "// helpers\n\nfloat g() { return missingName; }\n");
    const std::string toy = writeShader(dir, "toy.glsl",
        "// a pasted source\n\nvoid mainImage(out vec4 c, in vec2 p) {\n"
        "    c = vec4(p, undefinedThing, 1.0);\n}\n");
    const std::string toyInclude = writeShader(dir, "toyinc.glsl",
        "#include \"inc/toylib.glsl\"\nvoid mainImage(out vec4 c, in vec2 p) { c = shade(p); }\n");
    writeShader(dir, "inc/toylib.glsl", "vec4 shade(vec2 p) {\n    return vec4(p, 0.0);\n}\nint x = ;\n");
    const std::string stop = writeShader(dir, "stop.glsl",
        "#version 450 core\n#include \"inc/stop.glsl\"\nvoid main() {}\n");
    writeShader(dir, "inc/stop.glsl", "\n#error stop here\n");
    const std::string badVersion = writeShader(dir, "v.glsl",
        "// future\n#version 999\nin vec2 out_texcoord;\nvoid main() {}\n");
    const std::string neither = writeShader(dir, "neither.glsl", "float f() { return 1.0; }\n");
    const std::string noVersion =
        writeShader(dir, "noversion.glsl", "void main() { gl_FragColor = vec4(1.0); }\n");
    const std::string oldVersion = writeShader(dir, "old.glsl",
        "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    const std::string meshVertex = writeShader(dir, "mesh.vert",
        "#version 120\nvarying vec2 v;\nvoid main() {\n    gl_Position = gl_Vertex * scale;\n"
        "    v = vec2(0.0);\n}\n");
    const std::string meshFragment = writeShader(dir, "mesh.frag",
        "#version 120\nvarying vec2 v;\nvoid main() { gl_FragColor = vec4(v, 0.0, 1.0); }\n");
    const std::string linkVertex = writeShader(dir, "link.vert",
        "#version 330 core\nout vec2 v;\nvoid main() { v = vec2(0.0); gl_Position = vec4(0.0); }\n");
    const std::string linkFragment = writeShader(dir, "link.frag",
        "#version 330 core\nin vec3 v;\nout vec4 c;\nvoid main() { c = vec4(v, 1.0); }\n");

    const struct {
        std::string vertex;  // empty: a pass from `fragment` alone
        std::string fragment;
        std::string place;   // how the first problem begins
        std::string saying;  // what it says there
    } cases[] = {
        {"", plain, plain + ":5: ", "`nothing' undeclared"},
        {"", plainInclude, dir + "/inc/lib.glsl:3: ", "`missingName' undeclared"},
        {"", toy, toy + ":4: ", "`undefinedThing' undeclared"},
        {"", toyInclude, dir + "/inc/toylib.glsl:4: ", "syntax error"},
        {"", stop, dir + "/inc/stop.glsl:2: ", "stop here"},
        {"", badVersion, badVersion + ":2: ", "not supported"},
        {"", neither, neither + ": ", "defines neither main() nor mainImage(out vec4, in vec2)"},
        {"", noVersion, noVersion + ": ", "needs a #version line of 130 or later"},
        {"", oldVersion, oldVersion + ":1: ", "needs a #version line of 130 or later"},
        {meshVertex, meshFragment, meshVertex + ":4: ", "`scale' undeclared"},
        {linkVertex, linkFragment, linkFragment + ": ", "`v'"},
    };
    for (const auto& c : cases) {
        Demo::GlslProgram program = c.vertex.empty()
                                        ? std::move(Demo::loadPassProgram(c.fragment).program)
                                        : Demo::loadMeshProgram(c.vertex, c.fragment);
        EXPECT_FALSE(program.ok());
        EXPECT_EQ(program.name(), 0u);
        ASSERT_FALSE(program.problems().empty()) << c.fragment;
        const std::string first = program.problems()[0].text();
        EXPECT_EQ(first.rfind(c.place, 0), 0u) << first;
        EXPECT_NE(first.find(c.saying), std::string::npos) << first;
    }
}

// Problems in a common file are placed in its own lines; a pass after it keeps its numbering.
TEST_F(ShaderPasses, CommonFileProblemsNameItsOwnLines) {
    const std::string dir = testsupport::freshDirectory("pass_common");
    const std::string pass = writeShader(dir, "pass.glsl",
        "// the pass\nvoid mainImage(out vec4 c, in vec2 p) {\n    c = vec4(shade(p), missing);\n}\n");
    const std::string good = writeShader(dir, "good.glsl", "vec3 shade(vec2 p) { return vec3(p, 0.0); }\n");
    const std::string bad = writeShader(dir, "bad.glsl", "// helpers\n\nfloat k = ;\n");
    const std::string versioned = writeShader(dir, "versioned.glsl", "#version 300 es\nfloat k;\n");
    const struct {
        std::string common;
        std::string place;
        std::string saying;
    } cases[] = {
        {good, pass + ":3: ", "`missing' undeclared"},
        {bad, bad + ":3: ", "syntax error"},
        {versioned, versioned + ":1: ", "cannot have a #version line"},
        {dir + "/none.glsl", dir + "/none.glsl: ", "cannot open"},
    };
    for (const auto& c : cases) {
        const Demo::PassProgram program = Demo::loadPassProgram(pass, c.common, {});
        ASSERT_FALSE(program.program.problems().empty()) << c.common;
        const std::string first = program.program.problems()[0].text();
        EXPECT_EQ(first.rfind(c.place, 0), 0u) << first;
        EXPECT_NE(first.find(c.saying), std::string::npos) << first;
    }
}
