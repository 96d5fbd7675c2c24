#include "scenes/glowing_julia_surface.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/julia_surface_buffer.h"

namespace Demo {

GlowingJuliaSurface::GlowingJuliaSurface(const float c[4], const JuliaSurfaceSettings& s)
    : constant{c[0], c[1], c[2], c[3]}, settings(s) {}

GlowingJuliaSurface::~GlowingJuliaSurface() = default;

void GlowingJuliaSurface::loadTextures(const char* envMapPath) {
    envMap = std::make_unique<Texture>(envMapPath);
    glowTexture = std::make_unique<Texture>(64, 64);
}

void GlowingJuliaSurface::compile() {
    JuliaSurface built = buildJuliaSurfaceBuffer(constant, settings, mesh, &triangles);
    julia = std::move(built.julia);
    surface = std::move(built.surface);
}

void GlowingJuliaSurface::draw() const { mesh.draw(); }

void GlowingJuliaSurface::addGlow() {
    glDisable(GL_FOG);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glowTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
}

}  // namespace Demo
