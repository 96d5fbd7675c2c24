#include "gfx/texture.h"

#include "gfx/gl_names.h"
#include "gfx/projection.h"
#include "gfx/screen_quad.h"
#include "platform/gl_api.h"
#include "shell/gl_window.h"

namespace Demo {
namespace {

// Steps 1 to 4 and the closing step shared by both blurs.
void beginBlur(GLuint name, float alpha) {
    pushScreenMatrices();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBindTexture(GL_TEXTURE_2D, name);
    glEnable(GL_TEXTURE_2D);
}

void endBlur() {
    popScreenMatrices();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x0, y0, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x1, y0, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x1, y1, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x0, y1, 0.0f);
    glEnd();
}

}  // namespace

Texture::Texture(const char* path) {
    flipOnDraw = false;
    loadFromFile(path);
}

Texture::Texture(int w, int h) {
    flipOnDraw = false;
    glGenTextures(1, &glName);
    glContext_ = currentGLContext();
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    width = w;
    height = h;
}

Texture::~Texture() { deleteGLName(GLNameKind::Texture, glName, glContext_); }

void Texture::bind() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glName);
}

void Texture::unbind() { glDisable(GL_TEXTURE_2D); }

void Texture::setClamp() {
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

void Texture::setClampToEdge() {
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Texture::setRepeat() {
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Zoom blur: tap j draws the texture enlarged about the centre by j texels on each side.
void Texture::radialBlur(int passes, int taps, float spread, float strength) {
    const int n = taps;
    beginBlur(glName, strength / static_cast<float>(n));
    const float step = 2.0f * spread / static_cast<float>(width);
    for (int pass = 0; pass < passes; ++pass) {
        setViewport();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int j = 0; j < n; ++j) {
            const float o = static_cast<float>(j) * step;
            quad(-1.0f - o, -1.0f - o, 1.0f + o, 1.0f + o);
        }
        copyFromScreen();
    }
    endBlur();
}

// 2n + 1 taps one step apart along (dirX, dirY), centred on the unshifted copy.
void Texture::directionalBlur(int passes, int radius, float spread, float strength, float dirX,
                              float dirY) {
    const int n = radius;
    beginBlur(glName, strength / static_cast<float>(2 * n + 1));
    const float step = 2.0f * spread / static_cast<float>(width);
    for (int pass = 0; pass < passes; ++pass) {
        setViewport();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int j = -n; j <= n; ++j) {
            const float o = static_cast<float>(j) * step;
            const float ox = dirX * o, oy = dirY * o;
            quad(ox - 1.0f, oy - 1.0f, ox + 1.0f, oy + 1.0f);
        }
        copyFromScreen();
    }
    endBlur();
}

void Texture::setViewportAt(int x, int y) { glViewport(x, y, width, height); }

void Texture::setViewport() { glViewport(0, 0, width, height); }

void Texture::copyFromScreenAt(int x, int y) {
    glBindTexture(GL_TEXTURE_2D, glName);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    glViewport(0, 0, windowWidth, windowHeight);
}

void Texture::copyFromScreen() { copyFromScreenAt(0, 0); }

void Texture::captureAt(int x, int y) { copyFromScreenAt(x, y); }

void Texture::bindUnit(int unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glName);
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

void Texture::unbindUnit(int unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

void Texture::setLinearFilter() {
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Only JPEG textures carry mipmaps; an empty or PNG texture is mipmap-incomplete after this.
void Texture::setMipmapFilter() {
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture::setNearestFilter() {
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// A flipped file picture's quad winds clockwise: with back-face culling on it is not drawn.
void Texture::drawQuad(float x, float y, float w, float h) {
    bind();
    if (flipOnDraw)
        drawQuadNdc(x, y + h, w, -h);
    else
        drawQuadNdc(x, y, w, h);
}

void Texture::drawScreenQuad(float x, float y, float w, float h) {
    bind();
    if (flipOnDraw)
        drawQuadPixels(x, y + h, w, -h);
    else
        drawQuadPixels(x, y, w, h);
}

void Texture::readTexels(std::vector<uint8_t>& texels) {
    texels.assign(texelBytes(), 0);
    if (!glName || texels.empty()) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPopClientAttrib();
}

void Texture::writeTexels(const std::vector<uint8_t>& texels) {
    if (!glName || texels.size() != texelBytes() || texels.empty()) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPopClientAttrib();
}

}  // namespace Demo
