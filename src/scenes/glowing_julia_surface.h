// What the two fractal scenes share: a quaternion Julia surface in buffer objects, the picture
// it is sphere-mapped with, and the 64 x 64 texture that holds a blurred copy of the view, added
// over the frame as a glow. Each scene sets up its own cameras and passes around these.
#pragma once

#include "gfx/triangle_buffer.h"
#include "scenes/julia_surface.h"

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
    // Builds the surface and puts it into the buffer. Needs a current GL context; building
    // takes about a tenth of a second at the scenes' size on two cores.
    void compile();
    // The surface in whatever state is set: normals and positions only (TriangleBuffer::draw).
    void draw() const;
    // The glow texture added over the whole window: fog off, blending on with (ONE, ONE),
    // and both left so.
    void addGlow();

    float constant[4];
    JuliaSurfaceSettings settings;
    std::unique_ptr<JuliaField> julia;
    std::unique_ptr<IsoGrid> surface;  // values freed once compiled
    TriangleBuffer mesh;
    int triangles = 0;
    std::unique_ptr<Texture> envMap;
    std::unique_ptr<Texture> glowTexture;
};

}  // namespace Demo
