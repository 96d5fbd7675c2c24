#include "effect_param_names.h"

namespace lamina {

const std::vector<EffectParamNames>& effectParamNames() {
    // Ids 21 and 23 hand params[4i .. 4i + 3] to the program's local parameter i.
    static const std::vector<ParamName> programLocals = {
        {"local0", 0, 4},  {"local1", 4, 4},   {"local2", 8, 4},   {"local3", 12, 4},
        {"local4", 16, 4}, {"local5", 20, 4},  {"local6", 24, 4},  {"local7", 28, 4},
        {"local8", 32, 4}, {"local9", 36, 4},
    };
    // {id, type name, {{parameter name, first index, count}, ...}}
    static const std::vector<EffectParamNames> table = {
        {0, "nothing", {}},
        {1, "clear-colour", {{"colour", 0, 4}}},
        {2, "clear-depth", {{"depth", 0, 1}}},
        {3, "clear-stencil", {{"stencil", 0, 1}}},
        {4, "clear-all", {{"colour", 0, 4}, {"depth", 4, 1}, {"stencil", 5, 1}}},
        {5, "viewport-perspective",
         {{"viewport", 0, 4}, {"fov", 4, 1}, {"aspect", 5, 2}, {"near", 7, 1}, {"far", 8, 1}}},
        {6, "reset-render-state", {}},
        {7, "colour-writes-on", {}},
        {8, "colour-writes-off", {}},
        {9, "blend-on", {}},
        {10, "blend-off", {}},
        {11, "light-on",
         {{"light", 0, 1}, {"position", 1, 3}, {"ambient", 4, 3}, {"diffuse", 7, 3},
          {"specular", 10, 3}, {"attenuation", 13, 3}}},
        {12, "light-off", {{"light", 0, 1}}},
        {13, "material",
         {{"ambient", 0, 4}, {"diffuse", 4, 4}, {"specular", 8, 4}, {"emission", 12, 4},
          {"shininess", 16, 1}}},
        {14, "material-reset", {}},
        {15, "bind-textures", {}},
        {16, "texturing-off", {}},
        {19, "sphere-map-on", {}},
        {20, "sphere-map-off", {}},
        {21, "bind-vertex-program", programLocals},
        {22, "vertex-program-off", {}},
        {23, "bind-fragment-program", programLocals},
        {24, "fragment-program-off", {}},
        {25, "depth-test-on", {}},
        {26, "depth-test-off", {}},
        {27, "depth-writes-on", {}},
        {28, "depth-writes-off", {}},
        {29, "stencil-test-on", {}},
        {30, "stencil-test-off", {}},
        {31, "stencil-writes-on", {}},
        {32, "stencil-writes-off", {}},
        {33, "textured-rectangle",
         {{"x", 0, 1}, {"y", 1, 1}, {"width", 2, 1}, {"height", 3, 1}, {"colour", 4, 3}, {"alpha", 7, 1}}},
        {37, "fade", {{"colour", 0, 3}, {"alpha", 3, 1}, {"length", 4, 1}}},
        {38, "pulse", {{"colour", 0, 3}, {"alpha", 3, 1}, {"exponent", 4, 1}}},
        {40, "mesh", {{"position", 0, 3}, {"rotation", 3, 3}, {"scale", 6, 3}, {"factor", 9, 1}}},
        {48, "sound-file", {{"offset", 0, 1}}},
        {49, "midi-file", {}},
        {56, "look-at", {{"eye", 0, 3}, {"centre", 3, 3}, {"up", 6, 3}}},
        {57, "push-matrix", {}},
        {58, "transform",
         {{"angle-x", 0, 1}, {"translate", 3, 3}, {"scale", 6, 3}, {"factor", 9, 1}}},
        {59, "pop-matrix", {}},
        {60, "identity", {}},
        // The scenes read no event parameters.
        {62, "ripple-pool-scene", {}},
        {63, "bands-scene", {}},
        {64, "fur-sphere-scene", {}},
        {65, "slime-paint-scene", {}},
        {66, "cloth-scene", {}},
        {67, "credits-scene", {}},
    };
    return table;
}

const EffectParamNames* namesForId(int32_t id) {
    for (const EffectParamNames& row : effectParamNames())
        if (row.id == id) return &row;
    return nullptr;
}

const EffectParamNames* namesForType(const std::string& type) {
    for (const EffectParamNames& row : effectParamNames())
        if (type == row.type) return &row;
    return nullptr;
}

}  // namespace lamina
