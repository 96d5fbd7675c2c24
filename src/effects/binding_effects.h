// Effects that load a texture or an ARB program named in their parameter text and bind it
// when drawn. Each loads in init and binds in render.
#pragma once

#include "script/effect.h"

namespace Demo {

class Texture;
class VertexProgram;
class FragmentProgram;

// Keys "Texture0", "Texture1", "Texture2". Render enables 2D texturing and binds the given
// textures in that order on the active unit, so the last one given stays bound.
class TextureBindingEffect : public Effect {
public:
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    Texture* texture0 = nullptr;
    Texture* texture1 = nullptr;
    Texture* texture2 = nullptr;
};

// Key "Vertex Program". Render binds the program (left bound and enabled) and feeds
// params[4i .. 4i + 3] to local parameter i, for i = 0 to 9.
class VertexProgramBindingEffect : public Effect {
public:
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    VertexProgram* program = nullptr;
};

// Key "Fragment Program"; otherwise as VertexProgramBindingEffect.
class FragmentProgramBindingEffect : public Effect {
public:
    void init(const char* paramText) override;
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    FragmentProgram* program = nullptr;
};

}  // namespace Demo
