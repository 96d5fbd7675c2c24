#include "shaders/channel_textures.h"

#include "base/file_problem.h"
#include "gfx/image_loading.h"
#include "gfx/png_bind.h"
#include "platform/gl_api.h"
#include "script/timeline.h"
#include "shaders/cube_textures.h"
#include "shaders/keyboard_channel.h"
#include "shaders/music_spectrum.h"
#include "shaders/picture_textures.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Demo {

namespace {

constexpr int spectrumWidth = musicTextureWidth;

ChannelView viewOf(const OwnedTexture& texture) {
    return {texture.name(), texture.width(), texture.height()};
}

// Why the picture at path cannot be loaded, in plain words; "" when it can. The file is
// opened without waiting and must be a regular one; the decoder is the loader's (by
// extension, gfx/image_loading.h).
std::string pictureProblem(const std::string& path) {
    constexpr size_t maxPictureBytes = size_t(256) << 20;
    std::vector<uint8_t> bytes;
    const FileRead read = readFileBytes(path.c_str(), bytes, maxPictureBytes);
    const std::string unread = fileReadProblem(read, bytes.size(), maxPictureBytes);
    if (!unread.empty()) return unread;
    const bool pngBytes = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
    if (isPngPath(path.c_str())) {
        PngImage image;
        std::string error;
        if (decodePng(bytes.data(), bytes.size(), true, image, error)) return "";
        return pngBytes ? "a damaged PNG (" + error + ")" : "not a PNG file, though its name says it is";
    }
    std::unique_ptr<ImageRecord> image(decodeJpeg(bytes.data(), bytes.size()));
    if (image) return "";
    if (pngBytes) return "a PNG file under a name the loader reads as JPEG (only .png means PNG)";
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return "not a JPEG file (a name not ending in .png is read as JPEG)";
    return "a JPEG the loader cannot decode (damaged headers, CMYK, or more than 16384 pixels a side)";
}

OwnedSampler samplerFor(const ChannelSampling& s) {
    GLenum minify = GL_LINEAR, magnify = GL_LINEAR;
    if (s.filter == ChannelFilter::Nearest) minify = magnify = GL_NEAREST;
    else if (s.filter == ChannelFilter::Mipmap) minify = GL_LINEAR_MIPMAP_LINEAR;
    return OwnedSampler(minify, magnify, s.wrap == ChannelWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

}  // namespace

void ChannelTextures::init(const ShaderChannel (&channels)[shaderChannelCount]) {
    black_ = OwnedTexture::make2D(GL_RGBA8, 1, 1, GL_NEAREST, GL_CLAMP_TO_EDGE);
    for (int i = 0; i < shaderChannelCount; ++i) {
        kinds_[i] = channels[i].kind;
        const ChannelSampling sampling = channelSampling(channels[i]);
        samplers_[i] = samplerFor(sampling);
        switch (channels[i].kind) {
        case ChannelKind::Picture: {
            // A picture that cannot be used is named here with its channel and the reason,
            // rather than as the picture loader's bare failure.
            const std::string problem = pictureProblem(channels[i].name);
            if (!problem.empty()) {
                reportFileProblem(channels[i].name, "Channel" + std::to_string(i) + ": " + problem);
                break;
            }
            pictures_[i] = loadPictureTexture(channels[i].name, sampling.upright);
            break;
        }
        case ChannelKind::Cube: {
            std::string problem;
            pictures_[i] = loadCubeTexture(channels[i].name, problem);
            if (pictures_[i].name() == 0) {
                reportFileProblem("cube:" + channels[i].name,
                                  "Channel" + std::to_string(i) + ": " + problem + "; it reads black");
                blackCube();
            }
            break;
        }
        case ChannelKind::CubeBuffer: blackCube(); break;
        case ChannelKind::Spectrum:
            if (spectrum_.name() == 0)
                spectrum_ = OwnedTexture::make2D(GL_R32F, spectrumWidth, 2, GL_LINEAR,
                                                 GL_CLAMP_TO_EDGE);
            break;
        case ChannelKind::Keyboard:
            if (keyboard_.name() == 0)
                keyboard_ = OwnedTexture::make2D(GL_R8, keyboardChannelWidth, keyboardChannelRows,
                                                 GL_NEAREST, GL_CLAMP_TO_EDGE);
            break;
        case ChannelKind::Sync:
            if (sync_.name() == 0)
                sync_ = OwnedTexture::make2D(GL_R32F, syncChannelCount, 1, GL_NEAREST,
                                             GL_CLAMP_TO_EDGE);
            break;
        default: break;
        }
    }
}

void ChannelTextures::update(const float* syncChannels, const float* musicRows) {
    if (spectrum_.name() != 0) {
        if (musicRows) {
            glTextureSubImage2D(spectrum_.name(), 0, 0, 0, spectrumWidth, 2, GL_RED, GL_FLOAT,
                                musicRows);
        } else {
            const float silence[2] = {0.0f, analyserWaveLevel(0.0f)};
            glClearTexSubImage(spectrum_.name(), 0, 0, 0, 0, spectrumWidth, 1, 1, GL_RED,
                               GL_FLOAT, &silence[0]);
            glClearTexSubImage(spectrum_.name(), 0, 0, 1, 0, spectrumWidth, 1, 1, GL_RED,
                               GL_FLOAT, &silence[1]);
        }
    }
    if (keyboard_.name() != 0) {
        GLint alignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTextureSubImage2D(keyboard_.name(), 0, 0, 0, keyboardChannelWidth, keyboardChannelRows, GL_RED,
                            GL_UNSIGNED_BYTE, keyboardChannelBytes());
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    if (sync_.name() != 0) {
        if (syncChannels)
            glTextureSubImage2D(sync_.name(), 0, 0, 0, syncChannelCount, 1, GL_RED, GL_FLOAT,
                                syncChannels);
        else
            glClearTexImage(sync_.name(), 0, GL_RED, GL_FLOAT, nullptr);
    }
}

ChannelView ChannelTextures::view(int channel) const {
    if (channel < 0 || channel >= shaderChannelCount) return black();
    switch (kinds_[channel]) {
    case ChannelKind::Picture:
        return pictures_[channel].name() != 0 ? viewOf(pictures_[channel]) : black();
    case ChannelKind::Cube:
        return viewOf(pictures_[channel].name() != 0 ? pictures_[channel] : blackCube_);
    case ChannelKind::Spectrum: return viewOf(spectrum_);
    case ChannelKind::Sync: return viewOf(sync_);
    case ChannelKind::Keyboard: return viewOf(keyboard_);
    default: return black();
    }
}

ChannelView ChannelTextures::black() const { return viewOf(black_); }

ChannelView ChannelTextures::blackCube() {
    if (blackCube_.name() == 0) blackCube_ = blackCubeTexture();
    return viewOf(blackCube_);
}

unsigned int ChannelTextures::sampler(int channel) const {
    return channel >= 0 && channel < shaderChannelCount ? samplers_[channel].name() : 0;
}

}  // namespace Demo
