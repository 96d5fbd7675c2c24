#include "shaders/picture_textures.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Demo {

namespace {

int mipmapLevels(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

OwnedTexture upload(int width, int height, const uint8_t* rgbaBottomFirst) {
    OwnedTexture texture = OwnedTexture::make2D(GL_RGBA8, width, height, GL_LINEAR, GL_REPEAT,
                                                mipmapLevels(width, height));
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // rows of 4 * width bytes
    glTextureSubImage2D(texture.name(), 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgbaBottomFirst);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glGenerateTextureMipmap(texture.name());
    return texture;
}

}  // namespace

OwnedTexture loadPictureTexture(const std::string& path, bool upright) {
    // The loader uploads the top row at t = 0; its level 0 is read back and turned over.
    Texture loaded(path.c_str());
    if (loaded.glName == 0) return {};
    GLint width = 0, height = 0;
    glGetTextureLevelParameteriv(loaded.glName, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(loaded.glName, 0, GL_TEXTURE_HEIGHT, &height);
    if (width < 1 || height < 1) return {};
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> topFirst(row * size_t(height));
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTextureImage(loaded.glName, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(topFirst.size()),
                      topFirst.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (!upright) return upload(width, height, topFirst.data());
    std::vector<uint8_t> bottomFirst(topFirst.size());
    for (int y = 0; y < height; ++y)
        std::memcpy(&bottomFirst[size_t(y) * row], &topFirst[size_t(height - 1 - y) * row], row);
    return upload(width, height, bottomFirst.data());
}

OwnedTexture builtInPictureTexture(const BuiltInPicture& picture) {
    return upload(picture.width, picture.height, picture.rgba.data());
}

}  // namespace Demo
