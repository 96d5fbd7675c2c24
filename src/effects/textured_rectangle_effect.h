// The textured rectangle effect: a picture, tinted, over the screen in normalised device
// coordinates.
#pragma once

#include "script/effect.h"

#include <memory>

namespace Demo {

class Texture;

// Key "Texture". Render draws an alpha-blended rectangle in normalised device coordinates:
// lower-left (p[0], p[1]), size p[2] x p[3], colour (p[4], p[5], p[6], p[7]), the picture's
// top row at the top. Leaves blending off with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) set, 2D
// texturing off, colour white, depth test on and the modelview matrix selected. The effect
// owns the texture: deleting it deletes the GL name.
class TexturedRectangleEffect : public Effect {
public:
    TexturedRectangleEffect();
    ~TexturedRectangleEffect() override;
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    std::unique_ptr<Texture> texture;
};

}  // namespace Demo
