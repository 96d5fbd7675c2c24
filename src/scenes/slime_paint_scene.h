// A soft-body slime blob that paints a fading, blurred trail over a scrolling mountain
// panorama, re-painted as random brush strokes, with a faint ghost of the blob on top.
#pragma once

#include "scenes/slime_blob_simulation.h"
#include "script/effect.h"

#include <memory>
#include <vector>

namespace Demo {

class EbrMesh;
class Texture;

// Draws a whole frame by itself from localTime and frameTime (the blob's step scales with
// frameTime); reads no event parameters. Reads "data/slime2.ebr" (twice), "data/red.jpg",
// "data/red2.jpg", "data/fjell1.jpg" to "data/fjell8.jpg" and "data/paintbrush.jpg". Every
// frame draws slimeStrokeCount * 3 numbers from the shared random generator.
//
// GL state left by render: blending off, face culling and depth test on, lighting and
// sphere-map generation off, texturing off on units 0 and 1, active unit 0, the 80-degree
// projection with the blob camera, the window viewport, texture matrix identity, colour
// (1, 1, 1, 0.3).
//
// A blob mesh that failed to load (the loader reported it) leaves the blob still or absent;
// the panorama, the trail and the strokes are drawn as usual.
class SlimePaintScene : public Effect {
public:
    SlimePaintScene();
    ~SlimePaintScene() override;

    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    // The trail feeds back into itself through the paint texture, so frames cannot be skipped
    // without drawing. The state is the blob's lag and the trail's texels.
    bool advancesWithoutDrawing() const override { return false; }
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;

    std::unique_ptr<Texture> paintTexture;  // 256 x 256 feedback image of the trail
    std::unique_ptr<EbrMesh> blobRestMesh;  // first load of the blob mesh; never changed
    std::unique_ptr<EbrMesh> blobMesh;      // second load; part 0 is moved every step and drawn
    SlimeBlob blob;                         // over part 0 of the two blob meshes
    std::unique_ptr<Texture> solidTexture;  // the blob painted into the trail
    std::unique_ptr<Texture> ghostTexture;  // the blob's faint ghost on top
    std::unique_ptr<Texture> mountains[8];
    std::unique_ptr<Texture> brushTexture;
    std::vector<float> strokePoints;  // (x, y, 0) per stroke, normalised device coordinates

private:
    void loadBlob();
    void drawBlob(Texture& texture);
    void drawStrokes();

    // The strokes of the current frame: per corner unit 0's s, t, unit 1's s, t and x, y.
    // Sized once, refilled every frame.
    std::vector<float> strokeVertices;
};

}  // namespace Demo
