#include "scenes/tunnel_effect.h"

#include "gfx/ebr_mesh.h"
#include "gfx/fog.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/logo_overlay.h"
#include "scenes/scene_inputs.h"

#include <cmath>

namespace Demo {

// Truncated in floating point: the same k as an int conversion wherever that is defined, and
// no undefined conversion for the huge local times an odd event timing can give.
float tunnelCopySpacing(float eyeY) {
    const float k = std::trunc(eyeY * 0.01f);
    return 100.0f * k + 100.0f;
}

TunnelEffect::TunnelEffect() = default;
TunnelEffect::~TunnelEffect() = default;

void TunnelEffect::init(const char*) {
    logo = std::make_unique<Texture>("data/design/typo.png");
    tunnelMesh = std::make_unique<EbrMesh>("data/tgtunnel.ebr");
    tunnelTriangles.buildFlatNormals(*tunnelMesh);
    tunnelTexture = std::make_unique<Texture>("data/3.jpg");
    glowTexture = std::make_unique<Texture>(32, 32);
}

void TunnelEffect::drawTunnel() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    enableLinearFog(80.0f, 170.0f, 1.0f);
    enableSphereMap();
    tunnelTexture->bind();

    const float s = tunnelCopySpacing(eye[1]);
    glPushMatrix();
    tunnelTriangles.draw();
    glTranslatef(0.0f, s, 0.0f);
    tunnelTriangles.draw();
    glTranslatef(0.0f, s, 0.0f);
    tunnelTriangles.draw();
    glPopMatrix();
    disableSphereMap();
}

void TunnelEffect::render(float*, float localTime, float, float, float) {
    const float t = localTime;
    setPerspective(110.0f);
    glLoadIdentity();

    // The camera climbs the y axis at 25 units a second from y = -30, looking up the tunnel
    // until t = 1.2 and down it after that.
    eye[0] = 5.0f * std::sin(0.9f * t);
    eye[1] = 25.0f * t - 30.0f;
    eye[2] = 6.0f * std::sin(0.7f * t);
    gluLookAt(eye[0], eye[1], eye[2], 5.0f * std::sin(0.9f * t), 30.0f - 25.0f * t,
              6.0f * std::sin(0.7f * t) + 3.0f, std::sin(0.5f * t), std::cos(0.6f * t),
              syncChannel(system, 1) + 1.0f);
    glRotatef(20.0f * t, 0.0f, 1.0f, 0.0f);

    // The glow: the same view at 32 x 32, blurred along two turning directions.
    glowTexture->setViewport();
    drawTunnel();
    glowTexture->copyFromScreen();
    glowTexture->directionalBlur(2, 2, 1.5f, 1.0f, std::sin(t), std::cos(t));
    glowTexture->directionalBlur(2, 2, 0.5f, 1.0f, std::sin(0.8f * t), std::cos(0.7f * t));

    drawTunnel();

    // Added twice with nearest filtering, so the glow's texels show as blocks.
    glEnable(GL_BLEND);
    glowTexture->setNearestFilter();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
    glowTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glowTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
    glowTexture->setLinearFilter();
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    if (t > 14.5f) drawLogoOverlay(*logo, -148.0f, 1.0f);
}

}  // namespace Demo
