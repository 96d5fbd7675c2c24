#include "shaders/cube_textures.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "shaders/built_in_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Demo {

namespace {

const char* const faceNames[cubeFaceCount] = {"px", "nx", "py", "ny", "pz", "nz"};

// Where each face lies in a horizontal cross, in faces from the top left.
const int crossCells[cubeFaceCount][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> topFirst;  // width * height * 4
};

// A picture file through the engine's loader (which reports a file it cannot use), read back
// top row first; empty when it did not load.
Rgba readPicture(const std::string& path) {
    Texture loaded(path.c_str());
    Rgba out;
    if (loaded.glName == 0) return out;
    glGetTextureLevelParameteriv(loaded.glName, 0, GL_TEXTURE_WIDTH, &out.width);
    glGetTextureLevelParameteriv(loaded.glName, 0, GL_TEXTURE_HEIGHT, &out.height);
    if (out.width < 1 || out.height < 1) return {};
    out.topFirst.resize(size_t(out.width) * size_t(out.height) * 4);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTextureImage(loaded.glName, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(out.topFirst.size()),
                      out.topFirst.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return out;
}

int mipmapLevels(int size) {
    int levels = 1;
    for (; size > 1; size /= 2) ++levels;
    return levels;
}

// faces[f] holds size * size RGBA texels, row 0 at t = 0.
OwnedTexture upload(int size, const std::vector<const uint8_t*>& faces) {
    OwnedTexture cube = OwnedTexture::makeCube(GL_RGBA8, size, mipmapLevels(size));
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int f = 0; f < cubeFaceCount; ++f)
        glTextureSubImage3D(cube.name(), 0, 0, 0, f, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            faces[size_t(f)]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glGenerateTextureMipmap(cube.name());
    return cube;
}

}  // namespace

OwnedTexture loadCubeTexture(const std::string& name, std::string& problem) {
    if (name.empty()) {
        std::vector<BuiltInPicture> faces;
        std::vector<const uint8_t*> texels;
        for (int f = 0; f < cubeFaceCount; ++f) faces.push_back(environmentFace(f));
        for (const BuiltInPicture& face : faces) texels.push_back(face.rgba.data());
        return upload(faces[0].width, texels);
    }
    const size_t star = name.find('*');
    if (star != std::string::npos) {
        if (name.find('*', star + 1) != std::string::npos)
            return problem = "one * stands for the face names", OwnedTexture{};
        std::vector<Rgba> faces;
        for (const char* face : faceNames) {
            const std::string path = name.substr(0, star) + face + name.substr(star + 1);
            faces.push_back(readPicture(path));
            if (faces.back().width == 0) return problem = path + " did not load", OwnedTexture{};
            const Rgba& f = faces.back();
            if (f.width != f.height || f.width != faces[0].width)
                return problem = path + " is " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                                 "; the faces must be square and of one size",
                       OwnedTexture{};
        }
        std::vector<const uint8_t*> texels;
        for (const Rgba& f : faces) texels.push_back(f.topFirst.data());
        return upload(faces[0].width, texels);
    }
    const Rgba cross = readPicture(name);
    if (cross.width == 0) return problem = "did not load", OwnedTexture{};
    const int size = cross.width / 4;
    if (size < 1 || cross.width != 4 * size || cross.height != 3 * size)
        return problem = "is " + std::to_string(cross.width) + "x" + std::to_string(cross.height) +
                         "; a cross is 4 square faces wide and 3 high, or name six faces with *",
               OwnedTexture{};
    std::vector<std::vector<uint8_t>> faces(cubeFaceCount, std::vector<uint8_t>(size_t(size) * size * 4));
    const size_t row = size_t(size) * 4;
    for (int f = 0; f < cubeFaceCount; ++f)
        for (int y = 0; y < size; ++y) {
            const size_t from = (size_t(crossCells[f][1] * size + y) * size_t(cross.width) +
                                 size_t(crossCells[f][0] * size)) * 4;
            std::memcpy(&faces[size_t(f)][size_t(y) * row], &cross.topFirst[from], row);
        }
    std::vector<const uint8_t*> texels;
    for (const auto& f : faces) texels.push_back(f.data());
    return upload(size, texels);
}

OwnedTexture blackCubeTexture() { return OwnedTexture::makeCube(GL_RGBA8, 1); }

}  // namespace Demo
