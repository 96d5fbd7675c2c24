// The offscreen output of one pass: RGBA32F (or RGBA16F) textures with linear filtering,
// clamped to the edge, each with a framebuffer. One buffer for a pass that only draws into it; two taking
// turns (ping-pong) for a pass that reads its own previous output while drawing the next.
// Main thread, a context current.
#pragma once

#include "base/state_bytes.h"
#include "shaders/owned_gl_objects.h"
#include "shaders/shader_effect_text.h"

namespace Demo {

class PassTargets {
public:
    // How many buffers (1 or 2), of which format, and whether each is a cube map of six faces
    // (width and height then a face's, square); nothing is made until resize.
    explicit PassTargets(int count = 1, BufferFormat format = BufferFormat::Float,
                         bool cube = false);

    // Makes the buffers width x height, black, unless they are that size already (and have
    // mipmap levels when mipmaps asks for them). True when it made them. Sizes from 1 to
    // maxShaderTargetSize. Buffers with levels have them made again in finishFrame.
    bool resize(int width, int height, bool mipmaps = false);
    // Every buffer black (an event that starts again).
    void clear();

    int width() const { return width_; }
    int height() const { return height_; }
    // The framebuffer to draw this frame's output (a cube map's face) into.
    unsigned int drawFramebuffer(int face = 0) const;
    bool cube() const { return cube_; }
    // The output finished last: the previous frame's while a frame is being drawn into a pair,
    // black before the first. An empty texture before resize.
    const OwnedTexture& latest() const;
    // After drawing: the buffer drawn into becomes latest(); a pair turns over.
    void finishFrame();

    // The turn and every buffer's texels in the buffers' own format (floats or half floats,
    // as bytes), so a restored buffer is bit for bit the saved one; and back. restoreState
    // remakes the buffers at the saved size; false, with nothing changed, when the bytes are
    // not what saveState wrote.
    void saveState(StateWriter& out) const;
    bool restoreState(StateReader& in);
    // The bytes saveState writes for count buffers of width x height (0 x 0: none made yet).
    static size_t stateBytes(int count, int width, int height, BufferFormat format,
                             bool cube = false);
    // Bytes per texel of a format: 16 or 8.
    static size_t texelBytes(BufferFormat format);

private:
    int count_;
    BufferFormat format_;
    bool cube_;
    int width_ = 0;
    int height_ = 0;
    int write_ = 0;  // the buffer this frame draws into
    int levels_ = 1;
    OwnedTexture textures_[2];
    OwnedFramebuffer framebuffers_[2][6];  // one per face; [i][0] for a flat buffer
};

}  // namespace Demo
