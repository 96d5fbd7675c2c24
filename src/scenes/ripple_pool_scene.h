// A dark, fogged pool of simulated ripples with falling, glowing particles and a late logo.
#pragma once

#include "scenes/ripple_pool_simulation.h"
#include "script/effect.h"

#include <memory>
#include <vector>

namespace Demo {

class Texture;

// The one effect with work in update: update advances the water one step, render advances
// the particles one step and draws. Does not clear; reads only localTime and duration.
// Reads "data/3.jpg", "data/phong4.jpg" and "data/design/velmarislogo.png".
//
// GL state left by render: linear black fog from 80 to 130 on, lighting, face culling and
// blending off, depth writes on, sphere-map generation off, texturing on with the logo bound,
// texture matrix identity, the 70-degree projection and the turned camera, colour
// (1, 1, 1, localTime - 29).
class RipplePoolScene : public Effect {
public:
    RipplePoolScene();
    ~RipplePoolScene() override;

    void init(const char* paramText) override;
    void update(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    // The particles' step without drawing; the water and the particles are the state.
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;

    std::vector<PoolParticle> particles;  // poolParticleCount, spawned by init
    std::vector<PoolCell> cells;          // cell (c, r) at c + r * gridWidth
    int gridWidth = 0;
    int gridHeight = 0;
    std::unique_ptr<Texture> waterTexture;
    std::unique_ptr<Texture> sparkTexture;
    std::unique_ptr<Texture> logo;

private:
    void drawWater();
};

}  // namespace Demo
