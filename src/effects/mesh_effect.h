// An .ebr mesh placed by its event parameters, with up to three textures and an optional
// ARB vertex and fragment program.
#pragma once

#include "script/effect.h"

namespace Demo {

class EbrMesh;
class Texture;
class VertexProgram;
class FragmentProgram;

// Keys "MeshFile" (required), "Texture0", "Texture1", "Texture2", "VertexProgram",
// "FragmentProgram". Render transforms by translation (p[0..2]) · rotation about X, Y, Z
// (p[3..5], degrees) · scale (p[6..8] each times p[9]) inside a push/pop of the modelview,
// sets a white diffuse material (left set), binds what was given, draws the mesh with vertex
// arrays and unbinds again: any given texture leaves 2D texturing off, any given program its
// target off.
class MeshEffect : public Effect {
public:
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    Texture* texture0 = nullptr;
    Texture* texture1 = nullptr;
    Texture* texture2 = nullptr;
    VertexProgram* vertexProgram = nullptr;
    FragmentProgram* fragmentProgram = nullptr;
    EbrMesh* mesh = nullptr;  // always created by init
};

}  // namespace Demo
