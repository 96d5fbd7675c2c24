// What the two fractal scenes share: a quaternion Julia surface in buffer objects, the picture
// it is sphere-mapped with, and the 64 x 64 texture that holds a blurred copy of the view, added
// over the frame as a glow. Each scene sets up its own cameras and passes around these.
#pragma once

#include "gfx/triangle_buffer.h"
#include "surface/julia_surface.h"
#include "scenes/julia_surface_buffer.h"

#include <atomic>
#include <future>
#include <memory>

namespace Demo {

class Texture;

class GlowingJuliaSurface {
public:
    GlowingJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings);
    ~GlowingJuliaSurface();

    // Loads the sphere map from envMapPath, then makes the glow texture (left bound on the
    // active unit).
    void loadTextures(const char* envMapPath);
    // Starts building the surface on a worker thread of the lowest priority, so the show goes
    // on loading and plays its first frames meanwhile, and the build takes the time they leave
    // idle. Building takes about a tenth of a second at the scenes' size on two idle cores.
    void startBuild();
    // Waits for the build if it is still running and puts the surface into the buffer; does
    // nothing once that is done. Needs a current GL context. The scenes call it before they
    // draw, so they draw the same surface whenever the build ends.
    void finishBuild();
    // The surface in whatever state is set: normals and positions only (TriangleBuffer::draw).
    // Draws nothing until finishBuild.
    void draw() const;
    // The glow texture added over the whole window: fog off, blending on with (ONE, ONE),
    // and both left so.
    void addGlow();

    float constant[4];
    JuliaSurfaceSettings settings;
    std::unique_ptr<JuliaField> julia;
    std::unique_ptr<IsoGrid> surface;  // values freed once built
    TriangleBuffer mesh;
    int triangles = 0;
    std::unique_ptr<Texture> envMap;
    std::unique_ptr<Texture> glowTexture;

private:
    // A build still running is told to stop when the surface goes before it ends, such as
    // when a short capture or the program ends during loading.
    std::atomic<bool> cancelBuild{false};
    std::future<JuliaSurfaceMesh> pendingBuild;
};

}  // namespace Demo
