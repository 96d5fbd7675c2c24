/*
 * Builds a Julia surface on a worker thread and draws it from a triangle buffer. startBuild
 * launches the computation, and finishBuild collects the result, fills the buffer and keeps the
 * field and grid. addGlow dereferences the glow texture, so loadTextures has to come first.
 */
#include "scenes/glowing_julia_surface.h"

#include "base/background_priority.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/julia_surface_buffer.h"

#include <utility>

namespace Demo {

GlowingJuliaSurface::GlowingJuliaSurface(const float c[4], const JuliaSurfaceSettings& s)
    : constant{c[0], c[1], c[2], c[3]}, settings(s) {}

GlowingJuliaSurface::~GlowingJuliaSurface() {
    // The worker uses this object's constant, settings and flag, so the members must outlive it;
    // raising the flag before waiting is what lets the wait end early.
    cancelBuild = true;
    if (pendingBuild.valid()) pendingBuild.wait();
}

void GlowingJuliaSurface::loadTextures(const char* envMapPath) {
    envMap = std::make_unique<Texture>(envMapPath);
    glowTexture = std::make_unique<Texture>(64, 64);
}

void GlowingJuliaSurface::startBuild() {
    if (pendingBuild.valid()) return;
    pendingBuild = std::async(std::launch::async, [this] {
        runThisThreadInBackground();
        return buildJuliaSurfaceMesh(constant, settings, &cancelBuild);
    });
}

void GlowingJuliaSurface::finishBuild() {
    if (!pendingBuild.valid()) return;
    // get() leaves the future invalid, which is why a second call returns at the check above.
    JuliaSurfaceMesh built = pendingBuild.get();
    putJuliaSurfaceInBuffer(built, mesh);
    triangles = built.triangleCount();
    julia = std::move(built.built.julia);
    surface = std::move(built.built.surface);
}

void GlowingJuliaSurface::draw() const { mesh.draw(); }

void GlowingJuliaSurface::addGlow() {
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glowTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
}

}  // namespace Demo
