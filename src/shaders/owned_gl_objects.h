// Texture and framebuffer names owned by the shader passes: created with GL 4.5's
// direct-state calls, so making one changes no binding, and deleted with their owner while the
// context they were made in is current (gl_names.h). Move-only. Main thread only.
#pragma once

#include "platform/platform.h"

namespace Demo {

class OwnedTexture {
public:
    OwnedTexture() = default;
    // Immutable storage of `levels` levels (at least 1) of internalFormat (GL_RGBA16F,
    // GL_R32F, GL_R32UI, ...), its texels zero. filter (GL_LINEAR or GL_NEAREST) is both
    // filters; with mipmaps the minifying one also blends levels. wrap applies to every axis.
    static OwnedTexture make2D(unsigned int internalFormat, int width, int height,
                               unsigned int filter, unsigned int wrap, int levels = 1);
    static OwnedTexture make1D(unsigned int internalFormat, int width, unsigned int filter);
    // A cube map of six square faces of side size, linear (with mipmaps when levels > 1),
    // clamped to the edge.
    static OwnedTexture makeCube(unsigned int internalFormat, int size, int levels = 1);
    ~OwnedTexture();
    OwnedTexture(OwnedTexture&& other) noexcept;
    OwnedTexture& operator=(OwnedTexture&& other) noexcept;
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;

    unsigned int name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }  // 1 for a 1D texture; a cube map's face side

private:
    void release();

    unsigned int name_ = 0;
    int width_ = 0;
    int height_ = 0;
    platform::GLContext context_ = nullptr;
};

// A framebuffer that draws into level 0 of one colour texture and has no depth or stencil.
class OwnedFramebuffer {
public:
    OwnedFramebuffer() = default;
    explicit OwnedFramebuffer(const OwnedTexture& colour);
    // Into one face (layer) of a cube map.
    OwnedFramebuffer(const OwnedTexture& colour, int layer);
    ~OwnedFramebuffer();
    OwnedFramebuffer(OwnedFramebuffer&& other) noexcept;
    OwnedFramebuffer& operator=(OwnedFramebuffer&& other) noexcept;
    OwnedFramebuffer(const OwnedFramebuffer&) = delete;
    OwnedFramebuffer& operator=(const OwnedFramebuffer&) = delete;

    unsigned int name() const { return name_; }

private:
    void release();

    unsigned int name_ = 0;
    platform::GLContext context_ = nullptr;
};

// A sampler object: how a texture unit samples whatever is bound on it, over the texture's
// own filters and wraps. Same rules as above.
class OwnedSampler {
public:
    OwnedSampler() = default;
    // minFilter may be a mipmap filter; wrap applies to every axis.
    OwnedSampler(unsigned int minFilter, unsigned int magFilter, unsigned int wrap);
    ~OwnedSampler();
    OwnedSampler(OwnedSampler&& other) noexcept;
    OwnedSampler& operator=(OwnedSampler&& other) noexcept;
    OwnedSampler(const OwnedSampler&) = delete;
    OwnedSampler& operator=(const OwnedSampler&) = delete;

    unsigned int name() const { return name_; }

private:
    void release();

    unsigned int name_ = 0;
    platform::GLContext context_ = nullptr;
};

}  // namespace Demo
