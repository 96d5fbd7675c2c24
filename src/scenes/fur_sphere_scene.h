// A pulsating fur-covered sphere in front of a glowing, sphere-mapped room, with a logo on top.
#pragma once

#include "script/effect.h"

#include <memory>
#include <vector>

namespace Demo {

class EbrMesh;
class Texture;

// Draws a whole frame by itself: clears the colour buffer, sets projection and camera, deforms
// the sphere with spectrum channel 1, swings the first camera with channel 3 and reads no event
// parameters. Reads "data/sphere.ebr" (twice), "data/blockroom.ebr" and six pictures.
//
// GL state left by render: lighting off with light 0 enabled and the material set, blending
// off, depth test and depth writes on, face culling off, texturing on unit 0 with the logo
// bound, unit 1 texturing off, active and client-active unit 0, texture matrix identity, the
// window viewport, the 90-degree projection with the second camera, colour white.
//
// A sphere file that failed to load (the loader reported it) leaves the sphere out: the room,
// its glow and the logo are still drawn.
class FurSphereScene : public Effect {
public:
    FurSphereScene();
    ~FurSphereScene() override;

    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    // The solid sphere is drawn with the texture coordinates the previous frame's last shell
    // left: they are the state, and advance sets them as that shell would.
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;

    std::unique_ptr<EbrMesh> deformedSphere;  // part 0 rewritten every frame
    std::unique_ptr<EbrMesh> restSphere;      // the same file, never changed
    std::unique_ptr<EbrMesh> room;
    std::unique_ptr<Texture> logo;
    std::unique_ptr<Texture> roomEnvMap;
    std::unique_ptr<Texture> sandTexture;
    std::unique_ptr<Texture> glowTexture;     // 128 x 128 render target
    std::unique_ptr<Texture> furTexture;
    std::unique_ptr<Texture> finTexture;
    std::unique_ptr<Texture> overlayTexture;  // loaded and held, never drawn
    std::vector<float> furCoords;             // (s, t) per vertex of the sphere: the shells' unit 0

private:
    void drawRoom();
    void drawFins(int vertexCount);
    void drawShells(float t, int vertexCount);
};

}  // namespace Demo
