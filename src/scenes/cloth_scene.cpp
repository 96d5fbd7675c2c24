/*
 * Draws a simulated cloth over a tunnel fly-through. A frame turns local time into motion time u,
 * steps the cloth, copies its quad corners into clothVertices, renders the tunnel, and then draws
 * the cloth from that array: one pass while u is 0, three blended passes afterwards. init has to
 * run first, because it creates the cloth, textures and tunnel. The cloth carries state between
 * frames, so advance, saveState and restoreState can move it on or put it back without drawing.
 */
#include "scenes/cloth_scene.h"

#include "gfx/fog.h"
#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "scenes/tunnel_effect.h"

#include <algorithm>

namespace Demo {

void fillClothVertices(const Cloth& cloth, std::vector<float>& vertices) {
    // The 20 x 15 cloth has 1064 indices, which give 266 quads and 8512 floats; indices short of a
    // whole quad are ignored here and by the loop bound.
    const int quads = std::max(0, cloth.quadIndexCount / 4);
    vertices.resize(size_t(quads) * 4 * clothVertexFloats);
    float* out = vertices.data();
    for (int q = 0; q + 3 < cloth.quadIndexCount; q += 4) {
        for (int c = 0; c < 4; ++c) {
            const int n = cloth.quads[q + c];
            out[0] = cloth.texCoords[2 * n];
            out[1] = cloth.texCoords[2 * n + 1];
            out[2] = cloth.normals[n].x;
            out[3] = cloth.normals[n].y;
            out[4] = cloth.normals[n].z;
            out[5] = cloth.positions[n].x;
            out[6] = cloth.positions[n].y;
            out[7] = cloth.positions[n].z;
            out += clothVertexFloats;
        }
    }
}

void drawClothVertices(const std::vector<float>& vertices) {
    // With no corners there is no last one for the code below to step back to.
    if (vertices.empty()) return;
    const float* v = vertices.data();
    constexpr GLsizei bytes = clothVertexFloats * sizeof(float);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, bytes, v);
    glNormalPointer(GL_FLOAT, bytes, v + 2);
    glVertexPointer(3, GL_FLOAT, bytes, v + 5);
    glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size() / clothVertexFloats));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // GL leaves the current coordinate and normal undefined after drawing from enabled arrays, so
    // they are set explicitly.
    const float* last = v + vertices.size() - clothVertexFloats;
    glTexCoord2f(last[0], last[1]);
    glNormal3f(last[2], last[3], last[4]);
}

ClothScene::ClothScene() = default;
ClothScene::~ClothScene() = default;

void ClothScene::init(const char*) {
    cloth = std::make_unique<Cloth>(20, 15);
    phongTexture = std::make_unique<Texture>("data/phong.jpg");
    clothTexture = std::make_unique<Texture>("data/pingviner.jpg");
    // Taken before any step moves the particles; the corner paths are offsets from these points.
    restTopRight = cloth->positions[19 + 14 * 20];
    restTopLeft = cloth->positions[0 + 14 * 20];
    bigpartTexture = std::make_unique<Texture>("data/bigpart.jpg");
    fraktalTexture = std::make_unique<Texture>("data/fraktal.jpg");
    glossTexture = std::make_unique<Texture>("data/glossmap.jpg");
    tunnel = std::make_unique<TunnelEffect>();
    tunnel->system = system;
    tunnel->init("");
}

void ClothScene::render(float*, float localTime, float frameTime, float startTime,
                        float duration) {
    const float t = localTime;
    const float u = clothMotionTime(t);
    advanceClothFrame(*cloth, u, restTopLeft, restTopRight);
    fillClothVertices(*cloth, clothVertices);

    // The tunnel clears colour and depth and leaves texturing on, lighting, culling and
    // blending off, depth test on and white: the cloth is drawn unlit from both sides.
    tunnel->render(nullptr, t, frameTime, startTime, duration);

    // Dropping the tunnel's depth but keeping its colour makes it a backdrop that cannot hide the
    // cloth.
    glClear(GL_DEPTH_BUFFER_BIT);
    setPerspective(45.0f);
    glLoadIdentity();
    gluLookAt(-0.5f, u + 11.0f, 2.2f * u + 16.5f, -0.5f, 11.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    if (u != 0.0f) glRotatef(u, 0.0f, 1.0f, 0.3f);
    enableLinearFog(30.0f, 70.0f, 0.0f);
    // The cloth spans x from 0 to 19; centre it under the camera.
    glTranslatef(-10.0f, 0.0f, 0.0f);

    if (u == 0.0f) {
        clothTexture->bind();
        drawClothVertices(clothVertices);
        glDisable(GL_BLEND);
        return;
    }

    // Gloss layer, fading out between u = 6.27 and 7.27 (GL clamps the alpha).
    glColor4f(1.0f, 1.0f, 1.0f, clothStillTime - u);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glossTexture->bind();
    drawClothVertices(clothVertices);

    // Sphere-mapped highlight over what is there: destination x (1 + highlight) once the
    // alpha is 0.
    glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    enableSphereMap();
    phongTexture->bind();
    // The passes send identical vertices, so their depths tie with those the gloss pass wrote;
    // GL_LESS would reject them.
    glDepthFunc(GL_LEQUAL);
    drawClothVertices(clothVertices);
    disableSphereMap();

    // The picture, added.
    clothTexture->bind();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    drawClothVertices(clothVertices);
    clothTexture->unbind();
    glDisable(GL_BLEND);
}

void ClothScene::advance(float*, float localTime, float, float, float) {
    // clothVertices is left alone because render refills it before drawing.
    advanceClothFrame(*cloth, clothMotionTime(localTime), restTopLeft, restTopRight);
}

void ClothScene::saveState(StateBytes& out) const {
    // The rest corners, texture coordinates and quads stay fixed after init, so they are not
    // stored.
    StateWriter writer(out);
    writer.write(cloth->positions);
    writer.write(cloth->normals);
    writer.write(cloth->velocities);
    writer.write(cloth->springs);
}

void ClothScene::restoreState(const StateBytes& in) {
    // The reads must follow the write order of saveState, and init must already have built the
    // cloth.
    StateReader reader(in);
    reader.read(cloth->positions);
    reader.read(cloth->normals);
    reader.read(cloth->velocities);
    reader.read(cloth->springs);
}

}  // namespace Demo
