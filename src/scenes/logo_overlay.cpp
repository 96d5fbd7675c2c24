/*
 * Draws one quad with blending switched on just for it; the colour's alpha sets how strongly it
 * covers the frame.
 */
#include "scenes/logo_overlay.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"

namespace Demo {

void drawLogoOverlay(Texture& logo, float y, float alpha) {
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    logo.drawScreenQuad(288.0f, y, 512.0f, 512.0f);
    glDisable(GL_BLEND);
}

}  // namespace Demo
