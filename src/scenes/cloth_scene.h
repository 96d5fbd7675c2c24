// Scene 66: a 20 x 15 mass-spring cloth carrying a picture, drawn in front of the tunnel
// fly-through. Still for the first 7.27 s of the event; then its top corners are swung along
// fixed paths for 8 s while gravity pulls the rest, and after that the cloth drops to the floor.
// One simulation step per rendered frame, whatever the frame time.
#pragma once

#include "base/vec3.h"
#include "scenes/cloth_simulation.h"
#include "script/effect.h"

#include <memory>
#include <vector>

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
    // This frame's quad corners (clothVertexFloats each), filled once and drawn by every pass.
    std::vector<float> clothVertices;
};

// Floats per quad corner in a cloth vertex array: s, t, nx, ny, nz, x, y, z.
constexpr int clothVertexFloats = 8;

// Every quad of the cloth, corner by corner in quad order, into `vertices` (resized to fit).
void fillClothVertices(const Cloth& cloth, std::vector<float>& vertices);
// All quads of the cloth in one GL_QUADS draw of those corners: per corner its texture
// coordinate, normal and position. Leaves the current texture coordinate and normal at the
// last corner's, as the corners sent one call at a time would.
void drawClothVertices(const std::vector<float>& vertices);

}  // namespace Demo
