// The fogged tunnel fly-through that the cloth scene paints as its background: a sphere-mapped
// tunnel mesh fogged into white, a blurred 32 x 32 copy of the same view added over it twice as
// a glow, and from 14.5 s on a logo at the lower right. The camera's roll follows spectrum
// channel 1. No type id of its own: the cloth scene creates it, sets its system and drives it.
#pragma once

#include "gfx/triangle_buffer.h"
#include "script/effect.h"

#include <memory>

namespace Demo {

class EbrMesh;
class Texture;

class TunnelEffect : public Effect {
public:
    TunnelEffect();
    ~TunnelEffect() override;

    // Ignores the parameter text. Loads "data/design/typo.png", "data/tgtunnel.ebr" and
    // "data/3.jpg", and makes the 32 x 32 glow texture and the mesh's triangle buffer.
    void init(const char* paramText) override;
    // Reads localTime and sync channel 1 only; params may be null.
    //
    // Leaves: fog on (linear, white, 80 to 170), blending off, colour (1, 1, 1, 1), 2D texturing
    // on (logo bound after 14.5 s, else the glow texture), glow filtering linear, depth test on,
    // face culling off, lighting off, the window viewport, the 110 degree projection and the
    // modelview of the tunnel camera.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    // One complete tunnel image into the current viewport: clears colour and depth to white,
    // turns the white fog on and draws three copies of the mesh up the y axis, spaced by a
    // step that grows with the eye's height.
    void drawTunnel();

    std::unique_ptr<EbrMesh> tunnelMesh;
    TriangleBuffer tunnelTriangles;  // the mesh as EbrMesh::drawImmediate sends it
    std::unique_ptr<Texture> tunnelTexture;
    std::unique_ptr<Texture> glowTexture;
    std::unique_ptr<Texture> logo;
    // The camera position of the current frame; drawTunnel reads its y.
    float eye[3] = {0.0f, 0.0f, 0.0f};
};

// Heights of the tunnel copies: 0, s and 2s with s = 100k + 100, k = eye height / 100
// truncated towards zero.
float tunnelCopySpacing(float eyeY);

}  // namespace Demo
