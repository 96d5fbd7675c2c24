#include "shaders/texture_copy.h"

#include "platform/gl_api.h"
#include "shaders/full_screen_triangle.h"

namespace Demo {

const char* const textureCopyName = "(texture copy)";

void TextureCopy::init() {
    ShaderSource fragment;
    fragment.versionLine = "#version 330 core";
    fragment.sources.add(textureCopyName);
    fragment.sources.setVersionOrigin(0, 1);
    fragment.pieces.push_back({0, 2,
                               "uniform sampler2D image;\n"
                               "in vec2 out_texcoord;\n"
                               "layout(location = 0) out vec4 colour;\n"
                               "void main() { colour = texture(image, out_texcoord); }\n"});
    program_ = GlslProgram(fullScreenVertexSource(fragment), fragment);
    reportShaderProblems(program_.problems());
    program_.setInt("image", 0);
}

void TextureCopy::draw(unsigned int texture) {
    glBindTextureUnit(0, texture);
    program_.use();
    drawFullScreenTriangle();
}

}  // namespace Demo
