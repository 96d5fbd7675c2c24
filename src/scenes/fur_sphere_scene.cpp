#include "scenes/fur_sphere_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/fur_sphere_simulation.h"
#include "scenes/scene_inputs.h"

#include <algorithm>
#include <cmath>

namespace Demo {
FurSphereScene::FurSphereScene() = default;
FurSphereScene::~FurSphereScene() = default;

void FurSphereScene::init(const char*) {
    logo = std::make_unique<Texture>("data/design/dastomel.png");
    roomEnvMap = std::make_unique<Texture>("data/phong4.jpg");
    deformedSphere = std::make_unique<EbrMesh>("data/sphere.ebr");
    restSphere = std::make_unique<EbrMesh>("data/sphere.ebr");
    room = std::make_unique<EbrMesh>("data/blockroom.ebr");
    if (EbrPart* part = firstPart(deformedSphere.get()))
        furCoords.assign(2 * size_t(part->vertexCount), 0.0f);
    furTexture = std::make_unique<Texture>("data/fur.png");
    finTexture = std::make_unique<Texture>("data/fin.png");
    sandTexture = std::make_unique<Texture>("data/sand.jpg");
    overlayTexture = std::make_unique<Texture>("data/fractaloverlay1.png");
    finTexture->setClamp();
    glowTexture = std::make_unique<Texture>(128, 128);
}

// The room, ten times its file size and sphere-mapped, in whatever viewport is set.
void FurSphereScene::drawRoom() {
    glPushMatrix();
    glScalef(10.0f, 10.0f, 10.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    roomEnvMap->bind();
    enableSphereMap();
    room->draw();
    disableSphereMap();
    glPopMatrix();
    roomEnvMap->unbind();
}

// Three fins per triangle, one on each edge, standing furFinHeight out along the normals.
// Unit 0 spans the fin texture over each fin; unit 1 carries the sphere's sand coordinates.
void FurSphereScene::drawFins(int vertexCount) {
    const EbrPart& p = *deformedSphere->parts[0];
    const EbrPart& p0 = *restSphere->parts[0];
    const int triangles = std::min(p0.triangleCount, p.triangleCount);
    const float* P = p.positions;
    const float* N = p.normals;
    const float* T0 = p0.texCoords;
    const uint32_t n = uint32_t(vertexCount);
    glBegin(GL_QUADS);
    for (int tri = 0; tri < triangles; ++tri) {
        const uint32_t* index = p.indices + 3 * size_t(tri);
        if (index[0] >= n || index[1] >= n || index[2] >= n) continue;
        const uint32_t edges[3][2] = {{index[0], index[1]}, {index[1], index[2]}, {index[2], index[0]}};
        for (const auto& edge : edges) {
            const uint32_t a = edge[0], b = edge[1];
            const float* pa = P + 3 * size_t(a);
            const float* pb = P + 3 * size_t(b);
            const float* na = N + 3 * size_t(a);
            const float* nb = N + 3 * size_t(b);
            const float* ta = T0 + 2 * size_t(a);
            const float* tb = T0 + 2 * size_t(b);
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0.0f, 0.0f);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, ta[0], ta[1]);
            glNormal3fv(na);
            glVertex3fv(pa);
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 1.0f, 0.0f);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, tb[0], tb[1]);
            glNormal3fv(nb);
            glVertex3fv(pb);
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 1.0f, 1.0f);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, tb[0], tb[1]);
            glNormal3fv(nb);
            glVertex3f(pb[0] + furFinHeight * nb[0], pb[1] + furFinHeight * nb[1],
                       pb[2] + furFinHeight * nb[2]);
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0.0f, 1.0f);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, ta[0], ta[1]);
            glNormal3fv(na);
            glVertex3f(pa[0] + furFinHeight * na[0], pa[1] + furFinHeight * na[1],
                       pa[2] + furFinHeight * na[2]);
        }
    }
    glEnd();
}

// Fifteen shells, each pushed further out along this frame's normals. The fur coordinates go
// to client unit 0; drawPart feeds the shifted sand coordinates to client unit 1, the one
// selected when it runs.
void FurSphereScene::drawShells(float t, int vertexCount) {
    EbrPart& p = *deformedSphere->parts[0];
    const EbrPart& p0 = *restSphere->parts[0];
    for (int s = 0; s < furShellCount; ++s) {
        offsetFurShell(s, t, p.normals, p0.texCoords, p.positions, p.texCoords, furCoords.data(),
                       vertexCount);
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, furCoords.data());
        glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, p.texCoords);
        p.drawPart();
        glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void FurSphereScene::render(float*, float localTime, float, float, float) {
    const float t = furSceneTime(localTime);
    EbrPart* sphere = firstPart(deformedSphere.get());
    const EbrPart* rest = firstPart(restSphere.get());
    // Both loads of the sphere are needed: the rest one supplies positions, normals and
    // texture coordinates that the deformed one is rebuilt from.
    const int vertexCount = sphere && rest ? std::min(sphere->vertexCount, rest->vertexCount) : 0;
    const bool hasSphere = sphere && rest;

    // Frame set-up and the first camera.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    setPerspective(150.0f);
    gluLookAt(78.0f * std::sin(0.7f * t) + syncChannel(system, 3), 75.0f * std::cos(0.7f * t),
              55.0f * std::sin(0.65f * t) + 30.0f, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(10.0f * t, std::sin(0.12f * t), 1.0f, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    if (hasSphere) {
        deformFurSphere(t, syncChannel(system, 1), rest->positions, rest->normals,
                        sphere->positions, vertexCount);
        deformedSphere->recomputeNormals();
    }

    // The room, small, blurred into the glow texture.
    glowTexture->setViewport();
    drawRoom();
    glowTexture->copyFromScreen();
    glowTexture->directionalBlur(2, 2, 1.0f, 1.0f, 0.0f, 1.0f);
    glowTexture->directionalBlur(2, 2, 1.0f, 1.0f, 1.0f, 0.0f);

    // The room at full size with its glow added over it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawRoom();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glowTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
    glDisable(GL_BLEND);

    // The second camera and the light.
    glLoadIdentity();
    setPerspective(90.0f);
    gluLookAt(50.0f * std::sin(0.7f * t), 60.0f * std::cos(0.7f * t),
              20.0f * std::sin(0.65f * t) + 30.0f, 30.0f * std::sin(t), 25.0f * std::sin(0.8f * t),
              35.0f * std::sin(0.7f * t), 0.0, 1.0, 0.0);
    glRotatef(10.0f * t, std::sin(0.12f * t), 1.0f, 0.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float specular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 15.0f);

    // The solid sphere, with whatever texture coordinates the last shell pass left.
    glDisable(GL_BLEND);
    glColor4f(0.25f, 0.25f, 0.25f, 1.0f);
    sandTexture->bind();
    if (hasSphere) sphere->drawPart();

    // Fins.
    glDisable(GL_CULL_FACE);
    finTexture->bindUnit(0);
    sandTexture->bindUnit(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glDepthMask(GL_FALSE);
    if (hasSphere) drawFins(vertexCount);
    finTexture->unbindUnit(0);
    sandTexture->unbindUnit(1);
    glDepthMask(GL_TRUE);

    // Shells. Client unit 0 is selected again afterwards so that later vertex-array draws
    // feed their texture coordinates to the unit their texture is bound on.
    glColor4f(1.0f, 1.0f, 1.0f, 0.4f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    furTexture->bindUnit(0);
    sandTexture->bindUnit(1);
    if (hasSphere) drawShells(t, vertexCount);
    furTexture->unbindUnit(0);
    sandTexture->unbindUnit(1);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);

    // The logo, added.
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    logo->drawScreenQuad(0.0f, -155.0f, 512.0f, 512.0f);
    glDisable(GL_BLEND);
}

void FurSphereScene::advance(float*, float localTime, float, float, float) {
    EbrPart* sphere = firstPart(deformedSphere.get());
    const EbrPart* rest = firstPart(restSphere.get());
    if (!sphere || !rest) return;
    const int vertexCount = std::min(sphere->vertexCount, rest->vertexCount);
    // Positions are rebuilt from the rest sphere at the start of every render; only the
    // coordinates the last shell writes outlive the frame.
    offsetFurShell(furShellCount - 1, furSceneTime(localTime), sphere->normals, rest->texCoords,
                   sphere->positions, sphere->texCoords, furCoords.data(), vertexCount);
}

void FurSphereScene::saveState(StateBytes& out) const {
    StateWriter writer(out);
    writer.write(furCoords);
    if (const EbrPart* sphere = firstPart(deformedSphere.get()))
        writer.append(sphere->texCoords, sizeof(float) * 2 * size_t(sphere->vertexCount));
}

void FurSphereScene::restoreState(const StateBytes& in) {
    StateReader reader(in);
    reader.read(furCoords);
    if (EbrPart* sphere = firstPart(deformedSphere.get()))
        reader.take(sphere->texCoords, sizeof(float) * 2 * size_t(sphere->vertexCount));
}

}  // namespace Demo
