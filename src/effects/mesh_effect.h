// An .ebr mesh placed by its event parameters, with up to three textures and an optional
// ARB vertex and fragment program.
#pragma once

#include "script/effect.h"

#include <memory>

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
// target off. The effect owns the mesh, textures and programs: deleting it deletes them with
// their GL names.
class MeshEffect : public Effect {
public:
    MeshEffect();
    ~MeshEffect() override;
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    std::unique_ptr<Texture> texture0;
    std::unique_ptr<Texture> texture1;
    std::unique_ptr<Texture> texture2;
    std::unique_ptr<VertexProgram> vertexProgram;
    std::unique_ptr<FragmentProgram> fragmentProgram;
    std::unique_ptr<EbrMesh> mesh;  // always created by init
};

}  // namespace Demo
