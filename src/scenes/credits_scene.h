// Scene 67: a sphere-mapped quaternion Julia surface circled by the camera inside a
// sphere-mapped sky dome, a blurred 64 x 64 copy of the view added over it as a glow whose
// length follows spectrum channel 0, and four credits pictures fading in four seconds apart
// on the right.
#pragma once

#include "gfx/triangle_buffer.h"
#include "scenes/glowing_julia_surface.h"
#include "script/effect.h"

#include <memory>

namespace Demo {

class EbrMesh;
class Texture;

class CreditsScene : public Effect {
public:
    // The surface's constant c = (0.34, 0.82, -0.34, 0.11).
    static constexpr float juliaConstant[4] = {0.34f, 0.82f, -0.34f, 0.11f};

    // The factory makes the show's surface; tests and tools may ask for a smaller one.
    explicit CreditsScene(const JuliaSurfaceSettings& settings = {});
    ~CreditsScene() override;

    // Ignores the parameter text. Loads the four credits pictures, "data/3q.jpg", the sky dome
    // "data/skydome.ebr" and "data/3d.jpg" (clamped), makes the 64 x 64 glow texture and
    // starts building the surface; the first render waits for it (GlowingJuliaSurface).
    void init(const char* paramText) override;
    // Reads localTime and sync channel 0 only.
    //
    // Leaves: blending off, fog off, face culling off, depth test on, 2D texturing on with the
    // last credits picture bound, colour (1, 1, 1, t - 12), the window viewport, the 45 degree
    // projection and the modelview of the camera with its scale.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    GlowingJuliaSurface fractal;  // sphere-mapped with "data/3q.jpg"
    std::unique_ptr<Texture> skyEnvMap;
    std::unique_ptr<EbrMesh> skydome;
    TriangleBuffer skydomeTriangles;  // the dome as EbrMesh::drawImmediate sends it
    std::unique_ptr<Texture> credits[4];
};

}  // namespace Demo
