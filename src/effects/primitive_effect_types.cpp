#include "effects/primitive_effect_types.h"

#include "effects/binding_effects.h"
#include "effects/textured_rectangle_effect.h"
#include "effects/mesh_effect.h"
#include "effects/camera_effects.h"
#include "effects/overlay_effects.h"
#include "effects/render_state_effects.h"
#include "script/effect_factory.h"

#include <vector>

namespace Demo {

void registerPrimitiveEffectTypes() {
    // One line per class: {id, name, makeEffect<Class>}.
    static const std::vector<EffectType> types = {
        {15, "bind-textures", makeEffect<TextureBindingEffect>},
        {21, "bind-vertex-program", makeEffect<VertexProgramBindingEffect>},
        {23, "bind-fragment-program", makeEffect<FragmentProgramBindingEffect>},
        {33, "textured-rectangle", makeEffect<TexturedRectangleEffect>},
        {40, "mesh", makeEffect<MeshEffect>},
        {1, "clear-colour", makeEffect<ClearColourEffect>},
        {2, "clear-depth", makeEffect<ClearDepthEffect>},
        {3, "clear-stencil", makeEffect<ClearStencilEffect>},
        {4, "clear-all", makeEffect<ClearAllEffect>},
        {5, "viewport-perspective", makeEffect<ViewportPerspectiveEffect>},
        {6, "reset-render-state", makeEffect<ResetRenderStateEffect>},
        {7, "colour-writes-on", makeEffect<ColourWritesOnEffect>},
        {8, "colour-writes-off", makeEffect<ColourWritesOffEffect>},
        {9, "blend-on", makeEffect<BlendOnEffect>},
        {10, "blend-off", makeEffect<BlendOffEffect>},
        {11, "light-on", makeEffect<LightOnEffect>},
        {12, "light-off", makeEffect<LightOffEffect>},
        {13, "material", makeEffect<MaterialEffect>},
        {14, "material-reset", makeEffect<MaterialResetEffect>},
        {16, "texturing-off", makeEffect<TexturingOffEffect>},
        {19, "sphere-map-on", makeEffect<SphereMapOnEffect>},
        {20, "sphere-map-off", makeEffect<SphereMapOffEffect>},
        {22, "vertex-program-off", makeEffect<VertexProgramOffEffect>},
        {24, "fragment-program-off", makeEffect<FragmentProgramOffEffect>},
        {25, "depth-test-on", makeEffect<DepthTestOnEffect>},
        {26, "depth-test-off", makeEffect<DepthTestOffEffect>},
        {27, "depth-writes-on", makeEffect<DepthWritesOnEffect>},
        {28, "depth-writes-off", makeEffect<DepthWritesOffEffect>},
        {29, "stencil-test-on", makeEffect<StencilTestOnEffect>},
        {30, "stencil-test-off", makeEffect<StencilTestOffEffect>},
        {31, "stencil-writes-on", makeEffect<StencilWritesOnEffect>},
        {32, "stencil-writes-off", makeEffect<StencilWritesOffEffect>},
        {37, "fade", makeEffect<FadeEffect>},
        {38, "pulse", makeEffect<PulseEffect>},
        {56, "look-at", makeEffect<LookAtEffect>},
        {57, "push-matrix", makeEffect<PushMatrixEffect>},
        {58, "transform", makeEffect<TransformEffect>},
        {59, "pop-matrix", makeEffect<PopMatrixEffect>},
        {60, "identity", makeEffect<IdentityEffect>},
    };
    registerEffectTypes(types.data(), types.size());
}

}  // namespace Demo
