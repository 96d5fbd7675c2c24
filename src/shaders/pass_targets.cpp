#include "shaders/pass_targets.h"

#include "platform/gl_api.h"
#include "shaders/shader_effect_text.h"

#include <algorithm>
#include <vector>

namespace Demo {

namespace {

GLenum internalFormatOf(BufferFormat format) {
    return format == BufferFormat::Half ? GL_RGBA16F : GL_RGBA32F;
}

GLenum pixelTypeOf(BufferFormat format) {
    return format == BufferFormat::Half ? GL_HALF_FLOAT : GL_FLOAT;
}

}  // namespace

PassTargets::PassTargets(int count, BufferFormat format, bool cube)
    : count_(count == 2 ? 2 : 1), format_(format), cube_(cube) {}

size_t PassTargets::texelBytes(BufferFormat format) {
    return format == BufferFormat::Half ? 8 : 16;
}

bool PassTargets::resize(int width, int height, bool mipmaps) {
    if (width == width_ && height == height_ && textures_[0].name() != 0 && (!mipmaps || levels_ > 1))
        return false;
    if (width < 1 || height < 1 || width > maxShaderTargetSize || height > maxShaderTargetSize)
        return false;
    levels_ = 1;
    if (mipmaps)
        for (int side = std::max(width, height); side > 1; side /= 2) ++levels_;
    if (cube_ && width != height) return false;
    for (int i = 0; i < count_; ++i) {
        if (cube_) {
            textures_[i] = OwnedTexture::makeCube(internalFormatOf(format_), width, levels_);
            for (int face = 0; face < 6; ++face)
                framebuffers_[i][face] = OwnedFramebuffer(textures_[i], face);
        } else {
            textures_[i] = OwnedTexture::make2D(internalFormatOf(format_), width, height,
                                                GL_LINEAR, GL_CLAMP_TO_EDGE, levels_);
            framebuffers_[i][0] = OwnedFramebuffer(textures_[i]);
        }
    }
    width_ = width;
    height_ = height;
    write_ = 0;
    return true;
}

void PassTargets::clear() {
    for (int i = 0; i < count_; ++i)
        if (textures_[i].name() != 0)
            for (int level = 0; level < levels_; ++level)
                glClearTexImage(textures_[i].name(), level, GL_RGBA, GL_FLOAT, nullptr);
}

unsigned int PassTargets::drawFramebuffer(int face) const {
    return framebuffers_[write_][cube_ && face >= 0 && face < 6 ? face : 0].name();
}

const OwnedTexture& PassTargets::latest() const {
    return count_ == 2 ? textures_[1 - write_] : textures_[0];
}

void PassTargets::finishFrame() {
    if (levels_ > 1) glGenerateTextureMipmap(textures_[write_].name());
    if (count_ == 2) write_ = 1 - write_;
}

void PassTargets::saveState(StateWriter& out) const {
    out.write(int32_t(width_));
    out.write(int32_t(height_));
    out.write(int32_t(write_));
    if (textures_[0].name() == 0) return;
    const size_t bytes = size_t(width_) * size_t(height_) * texelBytes(format_) * (cube_ ? 6 : 1);
    std::vector<uint8_t> texels(bytes);
    for (int i = 0; i < count_; ++i) {
        glGetTextureImage(textures_[i].name(), 0, GL_RGBA, pixelTypeOf(format_), GLsizei(bytes),
                          texels.data());
        out.write(texels);
    }
}

size_t PassTargets::stateBytes(int count, int width, int height, BufferFormat format, bool cube) {
    const size_t turn = 3 * sizeof(int32_t);
    if (width == 0 && height == 0) return turn;
    return turn + size_t(count) * (sizeof(uint64_t) + size_t(width) * size_t(height) *
                                                          texelBytes(format) * (cube ? 6 : 1));
}

bool PassTargets::restoreState(StateReader& in) {
    int32_t width = 0, height = 0, write = 0;
    in.read(width);
    in.read(height);
    in.read(write);
    if (!in.ok() || write < 0 || write >= count_) return false;
    if (width == 0 && height == 0) {  // saved before the first frame
        clear();
        write_ = 0;
        return true;
    }
    if (width < 1 || height < 1 || width > maxShaderTargetSize || height > maxShaderTargetSize)
        return false;
    if (cube_ && width != height) return false;
    const size_t bytes = size_t(width) * size_t(height) * texelBytes(format_) * (cube_ ? 6 : 1);
    std::vector<std::vector<uint8_t>> texels(size_t(count_), std::vector<uint8_t>(bytes, 0));
    for (auto& t : texels) in.read(t);
    if (!in.ok()) return false;
    resize(width, height, levels_ > 1);
    for (int i = 0; i < count_; ++i) {
        if (cube_)
            glTextureSubImage3D(textures_[i].name(), 0, 0, 0, 0, width, height, 6, GL_RGBA,
                                pixelTypeOf(format_), texels[size_t(i)].data());
        else
            glTextureSubImage2D(textures_[i].name(), 0, 0, 0, width, height, GL_RGBA,
                                pixelTypeOf(format_), texels[size_t(i)].data());
        if (levels_ > 1) glGenerateTextureMipmap(textures_[i].name());
    }
    write_ = write;
    return true;
}

}  // namespace Demo
