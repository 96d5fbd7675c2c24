#include "shaders/source_form.h"

#include <gtest/gtest.h>

#include <string>

using Demo::SourceForm;

TEST(ShaderForm, EntryPointsDecideTheFormWhateverSurroundsThem) {
    const struct {
        const char* what;
        const char* text;
        SourceForm form;
    } cases[] = {
        {"shadertoy", "void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(1); }",
         SourceForm::Shadertoy},
        {"shadertoy spaced", "void\nmainImage (  out  vec4 c ,\n\tin vec2 p )\n{\n}\n",
         SourceForm::Shadertoy},
        {"shadertoy without in", "void mainImage(out vec4 c, vec2 p){}", SourceForm::Shadertoy},
        {"shadertoy with precision", "void mainImage(out highp vec4 c, in mediump vec2 p) {}",
         SourceForm::Shadertoy},
        {"shadertoy after a prototype",
         "void mainImage(out vec4 c, in vec2 p);\nfloat f() { return 1.0; }\n"
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(f()); }",
         SourceForm::Shadertoy},
        {"main in a line comment", "// void main() {}\nvoid mainImage(out vec4 c, in vec2 p) {}",
         SourceForm::Shadertoy},
        {"main in a block comment",
         "/* old entry:\nvoid main(void) { }\n*/\nvoid mainImage(out vec4 c, in vec2 p) {}",
         SourceForm::Shadertoy},
        {"main in quotes and directives",
         "#define ENTRY void main() {}\n#error \"void main() {}\"\n"
         "void mainImage(out vec4 c, in vec2 p) {}",
         SourceForm::Shadertoy},
        {"main in a continued directive",
         "#define X \\\nvoid main() {}\nvoid mainImage(out vec4 c, in vec2 p) {}",
         SourceForm::Shadertoy},
        {"bonzomatic",
         "#version 410 core\nuniform float fGlobalTime;\nin vec2 out_texcoord;\n"
         "layout(location = 0) out vec4 out_color;\nvoid main(void)\n{\n  out_color = vec4(1);\n}\n",
         SourceForm::Plain},
        {"plain main", "void main(){gl_FragColor=vec4(1);}", SourceForm::Plain},
        {"both defined", "void mainImage(out vec4 c, in vec2 p) {}\nvoid main() { mainImage(x, y); }",
         SourceForm::Plain},
        {"main only declared", "void main();\n", SourceForm::Unknown},
        {"main only called",
         "void f() { main(); }\nfloat main2() { return 1.0; }\nvoid mainly() {}", SourceForm::Unknown},
        {"mainImage with the wrong parameters", "void mainImage(in vec4 c, in vec2 p) {}",
         SourceForm::Unknown},
        {"mainImage with one parameter", "void mainImage(out vec4 c) {}", SourceForm::Unknown},
        {"mainImage with an out coordinate", "void mainImage(out vec4 c, out vec2 p) {}",
         SourceForm::Unknown},
        {"main with parameters", "void main(int x) {}", SourceForm::Unknown},
        {"nested in a function body", "void f() { void main() {} }", SourceForm::Unknown},
        {"only a comment", "/* void mainImage(out vec4 c, in vec2 p) {} */", SourceForm::Unknown},
        {"empty", "", SourceForm::Unknown},
        {"mainImage through an object macro",
         "#define ENTRY void mainImage(out vec4 O, in vec2 U)\nENTRY { O = vec4(1); }",
         SourceForm::Shadertoy},
        {"mainImage through a function macro",
         "#define mainImage(O, U) void mainImage(out vec4 O, in vec2 U)\n"
         "mainImage(c, p) { c = vec4(p, 0, 1); }",
         SourceForm::Shadertoy},
        {"mainImage through nested macros",
         "#define V4 vec4\n#define HEAD(n) void n(out V4 c, vec2 p)\nHEAD(mainImage) {}",
         SourceForm::Shadertoy},
        {"main through a macro", "#define ENTRY void main()\nENTRY { gl_FragColor = vec4(1); }",
         SourceForm::Plain},
        {"a macro undefined before use",
         "#define ENTRY void mainImage(out vec4 c, vec2 p)\n#undef ENTRY\nENTRY {}",
         SourceForm::Unknown},
        {"a macro that names itself", "#define f f\nvoid f() {}", SourceForm::Unknown},
        {"pasted tokens leave it to the compiler",
         "#define ENTRY(a) void a##Image(out vec4 c, vec2 p)\nENTRY(main) {}",
         SourceForm::Shadertoy},
        {"export wrapper",
         "void mainImage(out vec4 c, in vec2 p) {}\n"
         "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }",
         SourceForm::Shadertoy},
        {"a main that does more than the wrapper",
         "void mainImage(out vec4 c, in vec2 p) {}\n"
         "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); gl_FragColor.a = 1.0; }",
         SourceForm::Plain},
    };
    for (const auto& c : cases) EXPECT_EQ(Demo::detectSourceForm(c.text), c.form) << c.what;
}

// The export wrapper's bytes are found exactly, so taking them out leaves the rest intact.
TEST(ShaderForm, ExportWrapperIsPlacedToTheByte) {
    const std::string image = "void mainImage(out vec4 c, in vec2 p) { c = vec4(1); }\n";
    const std::string wrapper = "void main ( void )\n{\n    mainImage(fragColor, gl_FragCoord.xy);\n}";
    const std::string text = "out vec4 fragColor;\n" + image + wrapper + "\n// end\n";
    const Demo::SourceEntry entry = Demo::examineSource(text);
    EXPECT_EQ(entry.form, SourceForm::Shadertoy);
    EXPECT_EQ(text.substr(entry.wrapperBegin, entry.wrapperEnd - entry.wrapperBegin), wrapper);
    EXPECT_EQ(Demo::examineSource(image).wrapperEnd, 0u);
}

// Macros that would expand without end are cut off, not followed.
TEST(ShaderForm, MacroExpansionIsBounded) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" +
                std::to_string(i + 1) + "\n";
    text += "#define M40\nvoid f() { M0 }\n";
    EXPECT_EQ(Demo::detectSourceForm(text), SourceForm::Unknown);
}
