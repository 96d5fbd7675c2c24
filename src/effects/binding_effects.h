// Effects that load a texture or an ARB program named in their parameter text and bind it
// when drawn. Each loads in init and binds in render, and owns what it loaded: deleting the
// effect deletes the textures and programs with their GL names.
#pragma once

#include "script/effect.h"

#include <memory>

namespace Demo {

class Texture;
class VertexProgram;
class FragmentProgram;

// Keys "Texture0", "Texture1", "Texture2". Render enables 2D texturing and binds the given
// textures in that order on the active unit, so the last one given stays bound.
class TextureBindingEffect : public Effect {
public:
    TextureBindingEffect();
    ~TextureBindingEffect() override;
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    std::unique_ptr<Texture> texture0;
    std::unique_ptr<Texture> texture1;
    std::unique_ptr<Texture> texture2;
};

// Key "Vertex Program". Render binds the program (left bound and enabled) and feeds
// params[4i .. 4i + 3] to local parameter i, for i = 0 to 9.
class VertexProgramBindingEffect : public Effect {
public:
    VertexProgramBindingEffect();
    ~VertexProgramBindingEffect() override;
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    std::unique_ptr<VertexProgram> program;
};

// Key "Fragment Program"; otherwise as VertexProgramBindingEffect.
class FragmentProgramBindingEffect : public Effect {
public:
    FragmentProgramBindingEffect();
    ~FragmentProgramBindingEffect() override;
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    std::unique_ptr<FragmentProgram> program;
};

}  // namespace Demo
