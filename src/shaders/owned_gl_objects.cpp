#include "shaders/owned_gl_objects.h"

#include "gfx/gl_names.h"
#include "platform/gl_api.h"

#include <utility>

namespace Demo {

namespace {

void setSampling(GLuint texture, GLenum filter, GLenum wrap, int levels) {
    const GLenum minify = levels > 1 ? (filter == GL_NEAREST ? GL_NEAREST_MIPMAP_NEAREST
                                                             : GL_LINEAR_MIPMAP_LINEAR)
                                     : filter;
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GLint(minify));
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GLint(wrap));
    glTextureParameteri(texture, GL_TEXTURE_WRAP_R, GLint(wrap));
}

}  // namespace

OwnedTexture OwnedTexture::make2D(unsigned int internalFormat, int width, int height,
                                  unsigned int filter, unsigned int wrap, int levels) {
    OwnedTexture t;
    glCreateTextures(GL_TEXTURE_2D, 1, &t.name_);
    t.context_ = currentGLContext();
    t.width_ = width;
    t.height_ = height;
    levels = levels < 1 ? 1 : levels;
    glTextureStorage2D(t.name_, levels, internalFormat, width, height);
    setSampling(t.name_, filter, wrap, levels);
    // Null data clears to zero; an integer texture takes an integer format.
    const bool integer = internalFormat == GL_R32UI;
    for (int level = 0; level < levels; ++level)
        glClearTexImage(t.name_, level, integer ? GL_RED_INTEGER : GL_RGBA,
                        integer ? GL_UNSIGNED_INT : GL_FLOAT, nullptr);
    return t;
}

OwnedTexture OwnedTexture::make1D(unsigned int internalFormat, int width, unsigned int filter) {
    OwnedTexture t;
    glCreateTextures(GL_TEXTURE_1D, 1, &t.name_);
    t.context_ = currentGLContext();
    t.width_ = width;
    t.height_ = 1;
    glTextureStorage1D(t.name_, 1, internalFormat, width);
    setSampling(t.name_, filter, GL_CLAMP_TO_EDGE, 1);
    glClearTexImage(t.name_, 0, GL_RED, GL_FLOAT, nullptr);
    return t;
}

OwnedTexture OwnedTexture::makeCube(unsigned int internalFormat, int size, int levels) {
    OwnedTexture t;
    glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &t.name_);
    t.context_ = currentGLContext();
    t.width_ = t.height_ = size;
    levels = levels < 1 ? 1 : levels;
    glTextureStorage2D(t.name_, levels, internalFormat, size, size);
    setSampling(t.name_, GL_LINEAR, GL_CLAMP_TO_EDGE, levels);
    for (int level = 0; level < levels; ++level)
        glClearTexImage(t.name_, level, GL_RGBA, GL_FLOAT, nullptr);
    return t;
}

OwnedTexture::~OwnedTexture() { release(); }

OwnedTexture::OwnedTexture(OwnedTexture&& other) noexcept
    : name_(std::exchange(other.name_, 0u)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      context_(std::exchange(other.context_, nullptr)) {}

OwnedTexture& OwnedTexture::operator=(OwnedTexture&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::exchange(other.name_, 0u);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

void OwnedTexture::release() {
    deleteGLName(GLNameKind::Texture, name_, context_);
    name_ = 0;
    width_ = height_ = 0;
    context_ = nullptr;
}

OwnedFramebuffer::OwnedFramebuffer(const OwnedTexture& colour) {
    glCreateFramebuffers(1, &name_);
    context_ = currentGLContext();
    glNamedFramebufferTexture(name_, GL_COLOR_ATTACHMENT0, colour.name(), 0);
}

OwnedFramebuffer::OwnedFramebuffer(const OwnedTexture& colour, int layer) {
    glCreateFramebuffers(1, &name_);
    context_ = currentGLContext();
    glNamedFramebufferTextureLayer(name_, GL_COLOR_ATTACHMENT0, colour.name(), 0, layer);
}

OwnedFramebuffer::~OwnedFramebuffer() { release(); }

OwnedFramebuffer::OwnedFramebuffer(OwnedFramebuffer&& other) noexcept
    : name_(std::exchange(other.name_, 0u)), context_(std::exchange(other.context_, nullptr)) {}

OwnedFramebuffer& OwnedFramebuffer::operator=(OwnedFramebuffer&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::exchange(other.name_, 0u);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

// gl_names.h has no kind for framebuffers; the same rule, kept here.
void OwnedFramebuffer::release() {
    if (name_ != 0 && context_ != nullptr && context_ == currentGLContext())
        glDeleteFramebuffers(1, &name_);
    name_ = 0;
    context_ = nullptr;
}

OwnedSampler::OwnedSampler(unsigned int minFilter, unsigned int magFilter, unsigned int wrap) {
    glCreateSamplers(1, &name_);
    context_ = currentGLContext();
    glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, GLint(wrap));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, GLint(wrap));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_R, GLint(wrap));
}

OwnedSampler::~OwnedSampler() { release(); }

OwnedSampler::OwnedSampler(OwnedSampler&& other) noexcept
    : name_(std::exchange(other.name_, 0u)), context_(std::exchange(other.context_, nullptr)) {}

OwnedSampler& OwnedSampler::operator=(OwnedSampler&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::exchange(other.name_, 0u);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

void OwnedSampler::release() {
    if (name_ != 0 && context_ != nullptr && context_ == currentGLContext())
        glDeleteSamplers(1, &name_);
    name_ = 0;
    context_ = nullptr;
}

}  // namespace Demo
