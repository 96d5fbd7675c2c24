#include "shaders/channel_textures.h"

#include "base/file_problem.h"
#include "platform/gl_api.h"
#include "script/timeline.h"
#include "shaders/cube_textures.h"
#include "shaders/music_spectrum.h"
#include "shaders/picture_textures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace Demo {

namespace {

constexpr int spectrumWidth = musicTextureWidth;

ChannelView viewOf(const OwnedTexture& texture) {
    return {texture.name(), texture.width(), texture.height()};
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
            // A name that is no file (a mistyped spectrum, a missing picture) is named here
            // with its channel, rather than as the picture loader's bare failure.
            std::FILE* file = std::fopen(channels[i].name.c_str(), "rb");
            if (!file) {
                reportFileProblem(channels[i].name, "Channel" + std::to_string(i) +
                                                        ": cannot read (" + std::strerror(errno) + ")");
                break;
            }
            std::fclose(file);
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
