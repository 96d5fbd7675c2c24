#include "shaders/source_form.h"

#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) EXPECT_EQ(Demo::detectSourceForm(c.text), c.form) << c.what;
}
