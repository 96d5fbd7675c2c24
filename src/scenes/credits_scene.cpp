#include "scenes/credits_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/scene_inputs.h"

#include <cmath>

namespace Demo {
namespace {

// The scene's projection: fovy degrees, 4:3, near 0.1, far 1000.
void creditsProjection(double fovy) { loadPerspective(fovy, sceneAspect, 0.1, 1000.0); }

}  // namespace

CreditsScene::CreditsScene(const JuliaSurfaceSettings& settings) : fractal(juliaConstant, settings) {}
CreditsScene::~CreditsScene() = default;

void CreditsScene::init(const char*) {
    static const char* const creditsFiles[4] = {
        "data/design/credits1.png", "data/design/credits2.png", "data/design/credits3.png",
        "data/design/credits4.png"};
    for (int i = 0; i < 4; ++i) credits[i] = std::make_unique<Texture>(creditsFiles[i]);
    fractal.loadTextures("data/3q.jpg");
    skydome = std::make_unique<EbrMesh>("data/skydome.ebr");
    skydomeTriangles.buildFlatNormals(*skydome);
    skyEnvMap = std::make_unique<Texture>("data/3d.jpg");
    skyEnvMap->setClamp();
    fractal.startBuild();
}

void CreditsScene::render(float*, float localTime, float, float, float) {
    const float t = localTime;
    fractal.finishBuild();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    creditsProjection(45.0);
    glLoadIdentity();
    gluLookAt(3.3f * std::cos(0.6f * t) + 4.0f, 6.6f * std::sin(0.25f * t),
              6.0f * std::cos(0.27f * t), 0.3f * std::sin(0.14f * t),
              0.4f * std::cos(0.21f * t), 0.0f, 1.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glScalef(3.0f, 3.0f, 3.0f);

    // The glow image, at 64 x 64 in the lower-left corner. Only colour was cleared, so it
    // depth-tests against what the last frame left there; fog and lighting are as found.
    fractal.glowTexture->setViewport();
    fractal.envMap->bind();
    enableSphereMap();
    fractal.draw();
    disableSphereMap();
    fractal.envMap->unbind();

    creditsProjection(90.0);
    skyEnvMap->bind();
    enableSphereMap();
    glColor4f(0.7f, 0.7f, 0.7f, 1.0f);
    skydomeTriangles.draw();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    disableSphereMap();

    // Louder music lengthens the glow; the blur turns fog and lighting off for the rest.
    fractal.glowTexture->copyFromScreen();
    const float spread = 0.4f * syncChannel(system, 0) + 1.0f;
    fractal.glowTexture->directionalBlur(4, 2, spread, 1.08f, 1.0f, 0.0f);
    fractal.glowTexture->directionalBlur(4, 2, spread, 1.08f, 0.0f, 1.0f);

    // The full image: the same camera, the sky dome still under the 90 degree projection.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    skyEnvMap->bind();
    enableSphereMap();
    skydomeTriangles.draw();
    disableSphereMap();

    creditsProjection(45.0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    fractal.envMap->bind();
    enableSphereMap();
    fractal.draw();
    disableSphereMap();

    fractal.addGlow();
    glDisable(GL_BLEND);

    // Picture i fades in over the second from t = 4i (GL clamps the alpha) and wobbles by up
    // to 5 pixels with its own phase.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < 4; ++i) {
        const float phase = static_cast<float>(i);
        glColor4f(1.0f, 1.0f, 1.0f, t - 4.0f * phase);
        credits[i]->drawScreenQuad(288.0f + 5.0f * std::sin(t + phase),
                                   5.0f * std::sin(0.6f * t + phase), 512.0f, 512.0f);
    }
    glDisable(GL_BLEND);
}

}  // namespace Demo
