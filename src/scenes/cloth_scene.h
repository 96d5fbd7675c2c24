// Scene 66: a 20 x 15 mass-spring cloth carrying a picture, drawn in front of the tunnel
// fly-through. Still for the first 7.27 s of the event; then its top corners are swung along
// fixed paths for 8 s while gravity pulls the rest, and after that the cloth drops to the floor.
// One simulation step per rendered frame, whatever the frame time.
#pragma once

#include "base/vec3.h"
#include "scenes/cloth_simulation.h"
#include "script/effect.h"

#include <memory>

namespace Demo {

class Texture;
class TunnelEffect;

class ClothScene : public Effect {
public:
    ClothScene();
    ~ClothScene() override;

    // Ignores the parameter text. Builds the cloth, loads "data/phong.jpg",
    // "data/pingviner.jpg", "data/bigpart.jpg", "data/fraktal.jpg" (both held, never drawn)
    // and "data/glossmap.jpg", and creates and initialises the tunnel with this system.
    void init(const char* paramText) override;
    // Reads localTime and hands all its times to the tunnel; params is not read.
    //
    // Leaves: fog on (linear, black, 30 to 70), blending off, the 45 degree projection and the
    // cloth camera's modelview. Still cloth: 2D texturing on with the picture bound, colour
    // white. Moving cloth: 2D texturing off, depth function less-or-equal, colour
    // (1, 1, 1, 7.27 - u).
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    // The cloth's step without drawing; the cloth's particles are the state.
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;

    std::unique_ptr<Texture> phongTexture;
    std::unique_ptr<Texture> clothTexture;
    std::unique_ptr<Texture> bigpartTexture;
    std::unique_ptr<Texture> fraktalTexture;
    std::unique_ptr<Texture> glossTexture;
    std::unique_ptr<Cloth> cloth;
    // Where the top-right (19, 14) and top-left (0, 14) particles of the cloth stand right
    // after construction: (19, 18, 0) and (0, 18, 0). Set by init; the corners' paths start
    // from them.
    Vec3 restTopRight;
    Vec3 restTopLeft;
    std::unique_ptr<TunnelEffect> tunnel;
};

// All quads of the cloth in one batch: per corner its texture coordinate, normal and position.
void drawCloth(const Cloth& cloth);

}  // namespace Demo
