/*
 * Draws one blended rectangle straight in screen coordinates, with an optional picture loaded by
 * init. render pushes the screen matrices before drawing and pops them after it.
 */
#include "effects/textured_rectangle_effect.h"

#include "gfx/projection.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "script/find_param.h"

namespace Demo {

TexturedRectangleEffect::TexturedRectangleEffect() = default;
TexturedRectangleEffect::~TexturedRectangleEffect() = default;

void TexturedRectangleEffect::init(const char* paramText) {
    texture.reset();
    const std::string path = findParam(paramText, "Texture");
    if (path[0] != '\0') texture = std::make_unique<Texture>(path.c_str());
}

void TexturedRectangleEffect::render(float* p, float, float, float, float) {
    pushScreenMatrices();
    glDisable(GL_DEPTH_TEST);
    // Turned off first, so that without a texture the rectangle is drawn in plain colour.
    glDisable(GL_TEXTURE_2D);
    if (texture) texture->bind();
    glColor4f(p[4], p[5], p[6], p[7]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // t = 0, a file picture's top row, at the top edge.
    glBegin(GL_QUADS);
    // Corners run counter-clockwise from the lower left. For example, p[0..3] = (-1, -1, 2, 2)
    // reaches (1, 1) and covers the viewport.
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(p[0], p[1], 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(p[0] + p[2], p[1], 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(p[0] + p[2], p[1] + p[3], 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(p[0], p[1] + p[3], 0.0f);
    glEnd();
    glDisable(GL_BLEND);
    if (texture) texture->unbind();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    popScreenMatrices();
    glEnable(GL_DEPTH_TEST);
}

}  // namespace Demo
