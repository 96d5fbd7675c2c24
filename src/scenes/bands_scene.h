// Scene 63: a sphere-mapped quaternion Julia surface with a grey mesh of bands, seen through a
// 130 degree camera that circles them and cuts ahead three times; a blurred 64 x 64 copy of the
// view, where the surface rises out of black fog, added over it as a glow whose strength
// follows spectrum channel 0; a logo that fades in on the right and then vanishes.
#pragma once

#include "scenes/glowing_julia_surface.h"
#include "script/effect.h"

#include <memory>

namespace Demo {

class EbrMesh;
class Texture;

class BandsScene : public Effect {
public:
    // The surface's constant c = (-0.925, -0.256, 0.347, -0.1).
    static constexpr float juliaConstant[4] = {-0.925f, -0.256f, 0.347f, -0.1f};

    // The factory makes the show's surface; tests and tools may ask for a smaller one.
    explicit BandsScene(const JuliaSurfaceSettings& settings = {});
    ~BandsScene() override;

    // Ignores the parameter text. Loads "data/bigpart.jpg", the mesh "data/bands.ebr" and the
    // logo "data/design/fractal.png", makes the 64 x 64 glow texture and starts building the
    // surface; the first render waits for it (GlowingJuliaSurface).
    void init(const char* paramText) override;
    // Reads localTime and sync channel 0 only.
    //
    // Leaves: blending off, fog off, lighting off, face culling off, depth test on, 2D
    // texturing on with the logo bound, colour (1, 1, 1, 1), the window viewport, the 130
    // degree projection and the modelview of the camera with its scale.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    GlowingJuliaSurface fractal;  // sphere-mapped with "data/bigpart.jpg"
    std::unique_ptr<Texture> logo;
    std::unique_ptr<EbrMesh> bands;
};

// The logo's alpha before GL clamps it: 0.3t - 2, turned negative at once past 2.3.
float bandsLogoAlpha(float localTime);
// The camera's clock: t, moved 30 seconds ahead at each of the cuts at 7.27, 14.54 and 21.81 s.
float bandsSceneTime(float localTime);

}  // namespace Demo
