#include "scenes/bands_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/fog.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/scene_inputs.h"

#include <cmath>

namespace Demo {

float bandsLogoAlpha(float t) {
    float a = 0.3f * t - 2.0f;
    // Not a fade out: the alpha drops below zero at once.
    if (a > 2.3f) a = 2.3f - a;
    return a;
}

float bandsSceneTime(float t) {
    float T = t;
    if (T > 7.27f) T = T + 30.0f;
    if (T > 44.54f) T = T + 30.0f;
    if (T > 81.81f) T = T + 30.0f;
    return T;
}

BandsScene::BandsScene(const JuliaSurfaceSettings& settings) : fractal(juliaConstant, settings) {}
BandsScene::~BandsScene() = default;

void BandsScene::init(const char*) {
    fractal.loadTextures("data/bigpart.jpg");
    bands = std::make_unique<EbrMesh>("data/bands.ebr");
    logo = std::make_unique<Texture>("data/design/fractal.png");
    fractal.startBuild();
}

void BandsScene::render(float*, float localTime, float, float, float) {
    const float t = localTime;
    fractal.finishBuild();
    const float logoAlpha = bandsLogoAlpha(t);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // A very wide lens with a short far plane: anything farther than 10 is clipped.
    loadPerspective(130.0, sceneAspect, 0.1, 10.0);
    glLoadIdentity();
    const float T = bandsSceneTime(t);
    gluLookAt(3.9f * std::cos(0.4f * T) + 0.7f, 5.6f * std::sin(0.59f * T) + 1.0f,
              6.2f * std::cos(0.59f * T) + 2.8f, 0.3f * std::sin(0.14f * T),
              0.4f * std::cos(0.21f * T), 0.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glScalef(3.0f, 3.0f, 3.0f);

    // The glow image at 64 x 64. Only colour was cleared, so it depth-tests against what the
    // last frame left in that corner; the bands get the fog state found on entry.
    fractal.glowTexture->setViewport();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor4f(0.3f, 0.3f, 0.3f, 1.0f);
    glPushMatrix();
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    bands->draw();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPopMatrix();

    // Start beyond end inverts the fog: black up to eye distance 5, clear from 10 on, so the
    // surface rises out of black in the glow.
    fractal.envMap->bind();
    enableLinearFog(10.0f, 5.0f, 0.0f);
    enableSphereMap();
    glPushMatrix();
    fractal.draw();
    glPopMatrix();
    disableSphereMap();
    fractal.envMap->unbind();

    // The vertical pass strengthens with the music; the blur turns fog off.
    fractal.glowTexture->copyFromScreen();
    fractal.glowTexture->directionalBlur(4, 2, 1.0f, 1.1f, 1.0f, 0.0f);
    fractal.glowTexture->directionalBlur(4, 2, 1.0f, 0.25f * syncChannel(system, 0) + 1.1f, 0.0f,
                                         1.0f);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor4f(0.4f, 0.4f, 0.4f, 1.0f);
    glPushMatrix();
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    bands->draw();
    glPopMatrix();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    fractal.envMap->bind();
    enableSphereMap();
    glPushMatrix();
    fractal.draw();
    glPopMatrix();
    disableSphereMap();

    fractal.addGlow();

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, logoAlpha);
    logo->drawScreenQuad(288.0f, 0.0f, 512.0f, 512.0f);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace Demo
