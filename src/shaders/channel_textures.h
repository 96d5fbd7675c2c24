// The inputs of a pass's four channels that come from outside the passes: pictures, the
// soundtrack and the sync channels. Buffers and the pass's own output are the pass's to find.
//
//   picture    the file under the show's folder, upright (picture_textures.h); one that did
//              not load reads black
//   spectrum   512 x 2, one float component, linear: row 0 the spectrum as sync channels
//              0..511 hold it when the pass draws (spectrumLevel: 0..1), row 1 the waveform
//              (soundtrack_wave.h); texture(iChannelN, vec2(x, 0.25)).r and (x, 0.75)
//   sync       syncChannelCount x 1, one float component, nearest: every sync channel as it
//              is when the pass draws, unclamped; texelFetch(iChannelN, ivec2(1024, 0), 0).r
//              is the first sync track
//   keyboard   256 x 3, one byte component, nearest: the keys as keyboard_channel.h holds
//              them when the pass draws
// Main thread, a context current.
#pragma once

#include "shaders/owned_gl_objects.h"
#include "shaders/shader_effect_text.h"

#include <string>
#include <vector>

namespace Demo {

struct ChannelView {
    unsigned int texture = 0;
    int width = 0;
    int height = 0;
};

class ChannelTextures {
public:
    // Loads the pictures and makes the textures the channels need, and a black texel.
    void init(const ShaderChannel (&channels)[shaderChannelCount]);
    // Fills the spectrum and sync textures from syncChannels (syncChannelCount values, or null
    // for all zero) and the soundtrack. Once per drawn frame; does not allocate.
    void update(const float* syncChannels);
    // What channel samples when it is a picture, the spectrum, sync or the keyboard; black
    // otherwise.
    ChannelView view(int channel) const;
    ChannelView black() const;

private:
    ChannelKind kinds_[shaderChannelCount] = {};
    OwnedTexture pictures_[shaderChannelCount];
    OwnedTexture spectrum_;
    OwnedTexture sync_;
    OwnedTexture keyboard_;
    OwnedTexture black_;
    std::vector<float> spectrumRows_;  // the two rows, sized at init
};

}  // namespace Demo
