#include "effects/primitive_effect_types.h"

#include "effects/binding_effects.h"
#include "effects/textured_rectangle_effect.h"
#include "effects/mesh_effect.h"
#include "effects/camera_effects.h"
#include "effects/overlay_effects.h"
#include "effects/render_state_effects.h"
#include "script/effect_factory.h"

namespace Demo {
namespace {

// Ids 21 and 23 hand params[4i] to params[4i + 3] to the program's local parameter i.
const EffectParam programLocals[] = {
    {"local0", 0, 4},  {"local1", 4, 4},  {"local2", 8, 4},  {"local3", 12, 4}, {"local4", 16, 4},
    {"local5", 20, 4}, {"local6", 24, 4}, {"local7", 28, 4}, {"local8", 32, 4}, {"local9", 36, 4},
};
const EffectParam clearColourParams[] = {{"colour", 0, 4}};
const EffectParam clearDepthParams[] = {{"depth", 0, 1}};
const EffectParam clearStencilParams[] = {{"stencil", 0, 1}};
const EffectParam clearAllParams[] = {{"colour", 0, 4}, {"depth", 4, 1}, {"stencil", 5, 1}};
const EffectParam viewportPerspectiveParams[] = {
    {"viewport", 0, 4}, {"fov", 4, 1}, {"aspect", 5, 2}, {"near", 7, 1}, {"far", 8, 1}};
const EffectParam lightOnParams[] = {{"light", 0, 1},    {"position", 1, 3}, {"ambient", 4, 3},
                                     {"diffuse", 7, 3},  {"specular", 10, 3}, {"attenuation", 13, 3}};
const EffectParam lightOffParams[] = {{"light", 0, 1}};
const EffectParam materialParams[] = {{"ambient", 0, 4},   {"diffuse", 4, 4}, {"specular", 8, 4},
                                      {"emission", 12, 4}, {"shininess", 16, 1}};
const EffectParam texturedRectangleParams[] = {{"x", 0, 1},      {"y", 1, 1},      {"width", 2, 1},
                                               {"height", 3, 1}, {"colour", 4, 3}, {"alpha", 7, 1}};
const EffectParam fadeParams[] = {{"colour", 0, 3}, {"alpha", 3, 1}, {"length", 4, 1}};
const EffectParam pulseParams[] = {{"colour", 0, 3}, {"alpha", 3, 1}, {"exponent", 4, 1}};
const EffectParam meshParams[] = {{"position", 0, 3}, {"rotation", 3, 3}, {"scale", 6, 3}, {"factor", 9, 1}};
const EffectParam lookAtParams[] = {{"eye", 0, 3}, {"centre", 3, 3}, {"up", 6, 3}};
const EffectParam transformParams[] = {{"angle-x", 0, 1}, {"translate", 3, 3}, {"scale", 6, 3}, {"factor", 9, 1}};

// The keys each class's init reads from its text, every one of them asked for.
const EffectTextKey bindTexturesKeys[] = {
    {"Texture0", true, true, false, "a picture for texture unit 0 (JPEG or PNG)"},
    {"Texture1", true, true, false, "a picture for texture unit 1"},
    {"Texture2", true, true, false, "a picture for texture unit 2"},
};
const EffectTextKey vertexProgramKeys[] = {{"Vertex Program", true, true, false, "an ARB vertex program"}};
const EffectTextKey fragmentProgramKeys[] = {{"Fragment Program", true, true, false, "an ARB fragment program"}};
const EffectTextKey texturedRectangleKeys[] = {{"Texture", true, true, false, "the picture drawn (JPEG or PNG)"}};
const EffectTextKey meshKeys[] = {
    {"MeshFile", true, true, false, "the mesh (.ebr)"},
    {"Texture0", true, true, false, "a picture for texture unit 0 (JPEG or PNG)"},
    {"Texture1", true, true, false, "a picture for texture unit 1"},
    {"Texture2", true, true, false, "a picture for texture unit 2"},
    {"VertexProgram", true, true, false, "an ARB vertex program"},
    {"FragmentProgram", true, true, false, "an ARB fragment program"},
};

// One line per class: {id, name, makeEffect<Class>, its named event parameters, its text keys}.
const EffectType primitiveEffectTypes[] = {
    {1, "clear-colour", makeEffect<ClearColourEffect>, clearColourParams},
    {2, "clear-depth", makeEffect<ClearDepthEffect>, clearDepthParams},
    {3, "clear-stencil", makeEffect<ClearStencilEffect>, clearStencilParams},
    {4, "clear-all", makeEffect<ClearAllEffect>, clearAllParams},
    {5, "viewport-perspective", makeEffect<ViewportPerspectiveEffect>, viewportPerspectiveParams},
    {6, "reset-render-state", makeEffect<ResetRenderStateEffect>},
    {7, "colour-writes-on", makeEffect<ColourWritesOnEffect>},
    {8, "colour-writes-off", makeEffect<ColourWritesOffEffect>},
    {9, "blend-on", makeEffect<BlendOnEffect>},
    {10, "blend-off", makeEffect<BlendOffEffect>},
    {11, "light-on", makeEffect<LightOnEffect>, lightOnParams},
    {12, "light-off", makeEffect<LightOffEffect>, lightOffParams},
    {13, "material", makeEffect<MaterialEffect>, materialParams},
    {14, "material-reset", makeEffect<MaterialResetEffect>},
    {15, "bind-textures", makeEffect<TextureBindingEffect>, {}, nullptr, bindTexturesKeys},
    {16, "texturing-off", makeEffect<TexturingOffEffect>},
    {19, "sphere-map-on", makeEffect<SphereMapOnEffect>},
    {20, "sphere-map-off", makeEffect<SphereMapOffEffect>},
    {21, "bind-vertex-program", makeEffect<VertexProgramBindingEffect>, programLocals, nullptr, vertexProgramKeys},
    {22, "vertex-program-off", makeEffect<VertexProgramOffEffect>},
    {23, "bind-fragment-program", makeEffect<FragmentProgramBindingEffect>, programLocals, nullptr,
     fragmentProgramKeys},
    {24, "fragment-program-off", makeEffect<FragmentProgramOffEffect>},
    {25, "depth-test-on", makeEffect<DepthTestOnEffect>},
    {26, "depth-test-off", makeEffect<DepthTestOffEffect>},
    {27, "depth-writes-on", makeEffect<DepthWritesOnEffect>},
    {28, "depth-writes-off", makeEffect<DepthWritesOffEffect>},
    {29, "stencil-test-on", makeEffect<StencilTestOnEffect>},
    {30, "stencil-test-off", makeEffect<StencilTestOffEffect>},
    {31, "stencil-writes-on", makeEffect<StencilWritesOnEffect>},
    {32, "stencil-writes-off", makeEffect<StencilWritesOffEffect>},
    {33, "textured-rectangle", makeEffect<TexturedRectangleEffect>, texturedRectangleParams, nullptr,
     texturedRectangleKeys},
    {37, "fade", makeEffect<FadeEffect>, fadeParams},
    {38, "pulse", makeEffect<PulseEffect>, pulseParams},
    {40, "mesh", makeEffect<MeshEffect>, meshParams, nullptr, meshKeys},
    {56, "look-at", makeEffect<LookAtEffect>, lookAtParams},
    {57, "push-matrix", makeEffect<PushMatrixEffect>},
    {58, "transform", makeEffect<TransformEffect>, transformParams},
    {59, "pop-matrix", makeEffect<PopMatrixEffect>},
    {60, "identity", makeEffect<IdentityEffect>},
};

}  // namespace

void registerPrimitiveEffectTypes() {
    registerEffectTypes(primitiveEffectTypes, sizeof primitiveEffectTypes / sizeof primitiveEffectTypes[0]);
}

}  // namespace Demo
