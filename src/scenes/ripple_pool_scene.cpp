/*
 * Runs a height-field pool and a particle system that feed each other through the cells. Each
 * update moves the water, and each render draws that water, then steps and draws the particles. A
 * particle that lands changes only a cell's velocity, so its ripple shows after the next water
 * step. The init call must come first, since render uses the textures and cells it creates.
 */
#include "scenes/ripple_pool_scene.h"

#include "base/vec3.h"
#include "gfx/billboard.h"
#include "gfx/fog.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/logo_overlay.h"

namespace Demo {

RipplePoolScene::RipplePoolScene() = default;
RipplePoolScene::~RipplePoolScene() = default;

void RipplePoolScene::init(const char*) {
    logo = std::make_unique<Texture>("data/design/velmarislogo.png");
    particles.resize(poolParticleCount);
    // Each spawn takes seven draws from the shared generator, 2800 for the 400 particles, so
    // moving this loop changes every later random value.
    for (PoolParticle& particle : particles) spawnPoolParticle(particle, poolInitialSpread);
    sparkTexture = std::make_unique<Texture>("data/phong4.jpg");
    gridWidth = poolGridSize;
    gridHeight = poolGridSize;
    cells.assign(size_t(gridWidth) * size_t(gridHeight), PoolCell{});
    waterTexture = std::make_unique<Texture>("data/3.jpg");
}

void RipplePoolScene::update(float*, float localTime, float, float, float) {
    if (!cells.empty()) stepPoolWater(cells.data(), gridWidth, gridHeight, localTime);
}

// One quad per pair of neighbouring rows and columns, each its own primitive, lit by its
// normals through the colour: flat water is grey 0.8, slopes get brighter.
void RipplePoolScene::drawWater() {
    const int w = gridWidth;
    auto corner = [this, w](int c, int r) {
        const PoolCell& cell = cells[size_t(c) + size_t(r) * size_t(w)];
        // A normal with y = 0.9 gives 0.9; the steeper the slope, the smaller y and the brighter
        // the vertex.
        const float g = 1.8f - cell.normal.y;
        glColor4f(g, g, g, 1.0f);
        glNormal3f(cell.normal.x, cell.normal.y, cell.normal.z);
        // Heights are scaled down for drawing: a stored height of 5000 stands 2 units above the
        // plane.
        glVertex3f(float(c), 0.0004f * cell.height, float(r));
    };
    for (int c = 0; c < gridWidth - 1; ++c) {
        for (int r = 0; r < gridHeight - 1; ++r) {
            glBegin(GL_QUADS);
            corner(c, r);
            corner(c + 1, r);
            corner(c + 1, r + 1);
            corner(c, r + 1);
            glEnd();
        }
    }
}

void RipplePoolScene::render(float*, float localTime, float, float, float duration) {
    const float t = localTime;
    // For an event longer than 9 seconds, the heads shrink from 6.01 to 0.01 over the first six
    // seconds and grow to 15.01 at the end, where fadeOut = 15 adds 67.5 degrees of turn.
    const PoolView view = poolView(t, duration);

    setPerspective(70.0f);
    glLoadIdentity();
    gluLookAt(0.0, 40.0, 100.0, 0.0, view.lookAtY, 0.0, 0.0, 1.0, 0.0);
    glRotatef(view.turnDegrees, 0.0f, 1.0f, 0.0f);

    // Water.
    glDisable(GL_CULL_FACE);
    glPushMatrix();
    // Puts cell (100, 100) of the 200 x 200 grid at the origin. The splash code adds the same half
    // width to a particle's x and z, so changing one without the other moves ripples away from
    // their splashes.
    glTranslatef(-float(gridWidth / 2), 0.0f, -float(gridHeight / 2));
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    enableLinearFog(80.0f, 130.0f, 0.0f);
    waterTexture->bind();
    enableSphereMap();
    drawWater();
    disableSphereMap();
    glPopMatrix();

    // Particles: a step each, then the head and the trail as additive billboards that do not
    // write depth.
    glEnable(GL_BLEND);
    // Additive blending gives the same sum in any order, so the particles need no depth sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.3f);
    sparkTexture->bind();
    glDepthMask(GL_FALSE);
    for (PoolParticle& particle : particles) {
        stepPoolParticle(particle, cells.data(), gridWidth, gridHeight, t);
        drawBillboard(particle.position.x, particle.position.y, particle.position.z, view.headSize);
        // The sizes run from 5 down to a third of a unit at n = 15. The step has just stored the
        // new position in trail[0], so the first of these lies on the head.
        for (int n = 1; n <= poolTrailLength; ++n) {
            const Vec3& point = particle.trail[n - 1];
            drawBillboard(point.x, point.y, point.z, 5.0f / float(n));
        }
    }

    // The logo fades in during the 30th second.
    glDepthMask(GL_TRUE);
    drawLogoOverlay(*logo, 0.0f, t - 29.0f);
}

// Takes the same particle steps in the same index order as render, so a frame that is advanced
// without drawing leaves the same particles, cell kicks and random draws.
void RipplePoolScene::advance(float*, float localTime, float, float, float) {
    stepPoolParticles(particles.data(), static_cast<int>(particles.size()), cells.data(),
                      gridWidth, gridHeight, localTime);
}

void RipplePoolScene::saveState(StateBytes& out) const {
    StateWriter writer(out);
    writer.write(particles);
    writer.write(cells);
}

// Reads in the order saveState writes. The grid's width and height are not part of the state, so
// init must have set them already.
void RipplePoolScene::restoreState(const StateBytes& in) {
    StateReader reader(in);
    reader.read(particles);
    reader.read(cells);
}

}  // namespace Demo
