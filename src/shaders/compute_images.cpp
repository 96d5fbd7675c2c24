#include "shaders/compute_images.h"

#include "platform/gl_api.h"
#include "shaders/shader_effect_text.h"

#include <vector>

namespace Demo {

namespace {

void clearImage(const OwnedTexture& image) {
    if (image.name() != 0) glClearTexImage(image.name(), 0, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
}

}  // namespace

bool ComputeImages::resize(int width, int height) {
    if (width == width_ && height == height_ && images_[0][0].name() != 0) return false;
    if (width < 1 || height < 1 || width > maxShaderTargetSize || height > maxShaderTargetSize)
        return false;
    for (auto& set : images_)
        for (OwnedTexture& image : set)
            image = OwnedTexture::make2D(GL_R32UI, width, height, GL_NEAREST, GL_CLAMP_TO_EDGE);
    width_ = width;
    height_ = height;
    front_ = 0;
    return true;
}

void ComputeImages::clear() {
    for (auto& set : images_)
        for (OwnedTexture& image : set) clearImage(image);
}

void ComputeImages::bindForFrame() {
    for (int i = 0; i < computeImageCount; ++i) {
        clearImage(images_[front_][i]);
        glBindImageTexture(GLuint(computeFrontUnit + i), images_[front_][i].name(), 0, GL_FALSE,
                           0, GL_READ_WRITE, GL_R32UI);
        glBindImageTexture(GLuint(computeBackUnit + i), images_[1 - front_][i].name(), 0,
                           GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
    }
}

void ComputeImages::finishFrame() {
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT);
    front_ = 1 - front_;
}

void ComputeImages::saveState(StateWriter& out) const {
    out.write(int32_t(width_));
    out.write(int32_t(height_));
    out.write(int32_t(front_));
    if (images_[0][0].name() == 0) return;
    const size_t bytes = size_t(width_) * size_t(height_) * sizeof(uint32_t);
    std::vector<uint8_t> values(bytes);
    for (const auto& set : images_) {
        for (const OwnedTexture& image : set) {
            glGetTextureImage(image.name(), 0, GL_RED_INTEGER, GL_UNSIGNED_INT, GLsizei(bytes),
                              values.data());
            out.write(values);
        }
    }
}

size_t ComputeImages::stateBytes(int width, int height) {
    const size_t turn = 3 * sizeof(int32_t);
    if (width == 0 && height == 0) return turn;
    return turn + 2 * computeImageCount *
                      (sizeof(uint64_t) + size_t(width) * size_t(height) * sizeof(uint32_t));
}

bool ComputeImages::restoreState(StateReader& in) {
    int32_t width = 0, height = 0, front = 0;
    in.read(width);
    in.read(height);
    in.read(front);
    if (!in.ok() || (front != 0 && front != 1)) return false;
    if (width == 0 && height == 0) {  // saved before the first frame
        clear();
        front_ = 0;
        return true;
    }
    if (width < 1 || height < 1 || width > maxShaderTargetSize || height > maxShaderTargetSize)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * sizeof(uint32_t);
    std::vector<std::vector<uint8_t>> values(2 * computeImageCount, std::vector<uint8_t>(bytes, 0));
    for (auto& v : values) in.read(v);
    if (!in.ok()) return false;
    resize(width, height);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < computeImageCount; ++i)
            glTextureSubImage2D(images_[s][i].name(), 0, 0, 0, width, height, GL_RED_INTEGER,
                                GL_UNSIGNED_INT, values[size_t(s * computeImageCount + i)].data());
    front_ = front;
    return true;
}

}  // namespace Demo
