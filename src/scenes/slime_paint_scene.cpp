#include "scenes/slime_paint_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/scene_inputs.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Demo {
namespace {

// The camera travels along x with the blob's target.
void lookAtBlob(float t) {
    setPerspective(80.0f);
    glLoadIdentity();
    gluLookAt(280.0f * t, 150.0, 230.0, 280.0f * t - 40.0f, 0.0, 0.0, 0.0, 1.0, 0.0);
}

}  // namespace

SlimePaintScene::SlimePaintScene() = default;
SlimePaintScene::~SlimePaintScene() = default;

void SlimePaintScene::init(const char*) {
    loadBlob();
    for (int k = 0; k < 8; ++k) {
        const std::string path = "data/fjell" + std::to_string(k + 1) + ".jpg";
        mountains[k] = std::make_unique<Texture>(path.c_str());
        // The tiles are one panorama cut in eight: edge clamping keeps a dark line out of
        // each joint (GL_CLAMP would blend the joint's texels with the black border).
        mountains[k]->setClampToEdge();
    }
    paintTexture = std::make_unique<Texture>(256, 256);
    brushTexture = std::make_unique<Texture>("data/paintbrush.jpg");
    strokePoints.assign(3 * size_t(slimeStrokeCount), 0.0f);
    fillSlimeStrokePoints(strokePoints.data(), slimeStrokeCount);
}

// The blob moves part 0 of its second mesh from part 0 of the first. Without part 0 in both
// (a load that failed was reported by the loader) it has no vertices to move, and whatever
// did load is drawn where the file puts it.
void SlimePaintScene::loadBlob() {
    blobRestMesh = std::make_unique<EbrMesh>("data/slime2.ebr");
    blobMesh = std::make_unique<EbrMesh>("data/slime2.ebr");
    const EbrPart* rest = firstPart(blobRestMesh.get());
    EbrPart* moved = firstPart(blobMesh.get());
    if (rest && moved)
        attachSlimeBlob(blob, std::min(rest->vertexCount, moved->vertexCount), rest->positions,
                        moved->positions);
    else
        attachSlimeBlob(blob, 0, nullptr, nullptr);
    solidTexture = std::make_unique<Texture>("data/red.jpg");
    ghostTexture = std::make_unique<Texture>("data/red2.jpg");
}

// Sphere-mapped and unlit; blending, colour, culling and depth are the caller's.
void SlimePaintScene::drawBlob(Texture& texture) {
    glDisable(GL_LIGHTING);
    enableSphereMap();
    texture.bind();
    blobMesh->draw();
    texture.unbind();
    disableSphereMap();
}

// Each stroke samples the trail once, at its centre, on unit 0 and spreads the brush over
// itself on unit 1; its half-size is drawn afresh every frame. One GL_QUADS array draw with the
// corners in the order they were sent one call at a time; the current texture coordinates are
// left as the last corner sets them.
void SlimePaintScene::drawStrokes() {
    constexpr int stride = 6;
    strokeVertices.resize(size_t(slimeStrokeCount) * 4 * stride);
    float* out = strokeVertices.data();
    for (int i = 0; i < slimeStrokeCount; ++i) {
        const float x = strokePoints[3 * size_t(i)];
        const float y = strokePoints[3 * size_t(i) + 1];
        const float h = slimeStrokeHalfSize();
        const float s0 = (x + 1.0f) / 2.0f, t0 = (y + 1.0f) / 2.0f;
        const float corners[4][4] = {
            {0.0f, 0.0f, x - h, y - h}, {1.0f, 0.0f, x + h, y - h},
            {1.0f, 1.0f, x + h, y + h}, {0.0f, 1.0f, x - h, y + h}};
        for (const auto& c : corners) {
            out[0] = s0;
            out[1] = t0;
            out[2] = c[0];
            out[3] = c[1];
            out[4] = c[2];
            out[5] = c[3];
            out += stride;
        }
    }
    if (strokeVertices.empty()) return;
    const float* v = strokeVertices.data();
    constexpr GLsizei bytes = stride * sizeof(float);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, bytes, v);
    glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, bytes, v + 2);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, bytes, v + 4);
    glDrawArrays(GL_QUADS, 0, GLsizei(strokeVertices.size() / stride));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    const float* last = v + strokeVertices.size() - stride;
    glMultiTexCoord2fARB(GL_TEXTURE0_ARB, last[0], last[1]);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, last[2], last[3]);
}

void SlimePaintScene::render(float*, float localTime, float frameTime, float, float) {
    const float t = localTime;
    stepSlimeBlob(blob, t, frameTime);
    blobMesh->recomputeNormals();

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);

    // Fade the trail: redraw it over itself at 90 % in its own 256 x 256 viewport.
    paintTexture->setViewport();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
    glColor4f(1.0f, 1.0f, 1.0f, 0.9f);
    paintTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    // The solid blob into the trail, still in the small viewport; then keep and blur it.
    lookAtBlob(t);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    drawBlob(*solidTexture);
    paintTexture->copyFromScreen();
    paintTexture->directionalBlur(1, 1, 1.0f, 1.0f, 2.0f, 0.0f);
    paintTexture->directionalBlur(1, 1, 1.0f, 1.0f, 0.0f, 2.0f);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The panorama scrolls left at 108 pixels per second and does not repeat.
    for (int k = 0; k < 8; ++k)
        mountains[k]->drawScreenQuad(512.0f * float(k) - 108.0f * t, 0.0f, 512.0f, 512.0f);

    // The trail's glow over it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f + 0.02f * std::sin(t), 1.0f);
    paintTexture->drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
    glDisable(GL_BLEND);

    // Brush strokes in normalised device coordinates.
    glDisable(GL_DEPTH_TEST);
    pushScreenMatrices();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    glColor4f(1.0f, 1.0f, 1.0f, 0.95f);
    paintTexture->bindUnit(0);
    brushTexture->bindUnit(1);
    drawStrokes();
    glEnable(GL_DEPTH_TEST);
    paintTexture->unbindUnit(0);
    brushTexture->unbindUnit(1);
    popScreenMatrices();
    glDisable(GL_BLEND);

    // The faint ghost of the blob on top.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    lookAtBlob(t);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.3f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    drawBlob(*ghostTexture);

    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}

void SlimePaintScene::saveState(StateBytes& out) const {
    StateWriter writer(out);
    writer.write(blob.offsets);
    writer.write(blob.angles);
    if (blob.positions) writer.append(blob.positions, sizeof(float) * 3 * size_t(blob.vertexCount));
    StateBytes texels;
    paintTexture->readTexels(texels);
    writer.write(texels);
}

void SlimePaintScene::restoreState(const StateBytes& in) {
    StateReader reader(in);
    reader.read(blob.offsets);
    reader.read(blob.angles);
    if (blob.positions) reader.take(blob.positions, sizeof(float) * 3 * size_t(blob.vertexCount));
    StateBytes texels(paintTexture->texelBytes());
    reader.read(texels);
    if (reader.ok()) paintTexture->writeTexels(texels);
}

}  // namespace Demo
