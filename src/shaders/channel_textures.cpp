#include "shaders/channel_textures.h"

#include "base/file_problem.h"
#include "gfx/image_loading.h"
#include "gfx/png_bind.h"
#include "platform/gl_api.h"
#include "script/timeline.h"
#include "shaders/fft_history.h"
#include "shaders/keyboard_channel.h"
#include "shaders/picture_textures.h"
#include "shaders/soundtrack_wave.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Demo {

namespace {

constexpr int spectrumWidth = spectrumChannelCount;
static_assert(soundtrackWaveSamples == spectrumWidth, "the waveform row is as wide as the spectrum");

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

}  // namespace

void ChannelTextures::init(const ShaderChannel (&channels)[shaderChannelCount]) {
    black_ = OwnedTexture::make2D(GL_RGBA8, 1, 1, GL_NEAREST, GL_CLAMP_TO_EDGE);
    for (int i = 0; i < shaderChannelCount; ++i) {
        kinds_[i] = channels[i].kind;
        switch (channels[i].kind) {
        case ChannelKind::Picture: {
            // A picture that cannot be used is named here with its channel and the reason,
            // rather than as the picture loader's bare failure.
            const std::string problem = pictureProblem(channels[i].name);
            if (!problem.empty()) {
                reportFileProblem(channels[i].name, "Channel" + std::to_string(i) + ": " + problem);
                break;
            }
            pictures_[i] = loadPictureTexture(channels[i].name);
            break;
        }
        case ChannelKind::Spectrum:
            if (spectrum_.name() == 0) {
                spectrum_ = OwnedTexture::make2D(GL_R32F, spectrumWidth, 2, GL_LINEAR,
                                                 GL_CLAMP_TO_EDGE);
                spectrumRows_.assign(2 * size_t(spectrumWidth), 0.0f);
            }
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

void ChannelTextures::update(const float* syncChannels) {
    if (spectrum_.name() != 0) {
        for (int k = 0; k < spectrumWidth; ++k)
            spectrumRows_[size_t(k)] = syncChannels ? spectrumLevel(syncChannels[k]) : 0.0f;
        readSoundtrackWave(spectrumRows_.data() + spectrumWidth);
        glTextureSubImage2D(spectrum_.name(), 0, 0, 0, spectrumWidth, 2, GL_RED, GL_FLOAT,
                            spectrumRows_.data());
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
    case ChannelKind::Spectrum: return viewOf(spectrum_);
    case ChannelKind::Sync: return viewOf(sync_);
    case ChannelKind::Keyboard: return viewOf(keyboard_);
    default: return black();
    }
}

ChannelView ChannelTextures::black() const { return viewOf(black_); }

}  // namespace Demo
