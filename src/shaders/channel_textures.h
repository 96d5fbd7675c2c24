// The inputs of a pass's four channels that come from outside the passes: pictures, the
// soundtrack and the sync channels. Buffers and the pass's own output are the pass's to find.
//
//   picture    the file under the show's folder, upright (picture_textures.h) unless its
//              Flip is no; one that did not load reads black
//   spectrum   512 x 2, one float component, linear: Shadertoy's music texture as
//              music_spectrum.h makes it, row 0 the spectrum (0 to 11 kHz, 1 at -30 dB),
//              row 1 the waveform (silence 128/255); texture(iChannelN, vec2(x, 0.25)).r
//              and (x, 0.75)
//   cube       a cube map (cube_textures.h), its faces' side as width and height; one that
//              did not load is named with its channel and reads black
//   sync       syncChannelCount x 1, one float component, nearest: every sync channel as it
//              is when the pass draws, unclamped; texelFetch(iChannelN, ivec2(1024, 0), 0).r
//              is the first sync track
//   keyboard   256 x 3, one byte component, nearest: the keys as keyboard_channel.h holds
//              them when the pass draws
// Each channel is sampled through a sampler object of its own, made from its Filter, Wrap
// and the defaults of its kind (channelSampling), whatever texture is bound for it.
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
    // Whether a channel is the spectrum, which then needs musicRows in update.
    bool readsMusic() const { return spectrum_.name() != 0; }
    // Fills the spectrum texture from musicRows (2 x musicTextureWidth values, as
    // MusicAnalyser::rows writes them; null for silence) and the sync texture from
    // syncChannels (syncChannelCount values, or null for all zero). Once per drawn frame;
    // does not allocate.
    void update(const float* syncChannels, const float* musicRows);
    // What channel samples when it is a picture, the spectrum, sync or the keyboard; black
    // otherwise.
    ChannelView view(int channel) const;
    ChannelView black() const;
    // Six black faces, made on the first call (at the pass's first frame at the latest).
    ChannelView blackCube();
    // The sampler object channel is read through.
    unsigned int sampler(int channel) const;

private:
    ChannelKind kinds_[shaderChannelCount] = {};
    OwnedTexture pictures_[shaderChannelCount];  // or the cube maps
    OwnedTexture blackCube_;
    OwnedTexture spectrum_;
    OwnedTexture sync_;
    OwnedTexture keyboard_;
    OwnedTexture black_;
    OwnedSampler samplers_[shaderChannelCount];
};

}  // namespace Demo
