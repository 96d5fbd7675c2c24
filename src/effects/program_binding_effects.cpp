/*
 * Loads one ARB program per effect and, on each render, binds it and refreshes its local
 * parameters from the event. The vertex and fragment classes differ in key and program type and
 * share bindWithLocals for drawing.
 */
#include "effects/binding_effects.h"

#include "gfx/gpu_program.h"
#include "script/find_param.h"

namespace Demo {

namespace {

// Without a program nothing is bound, so the earlier GL state stays. Otherwise p needs 40 floats,
// as i = 9 reads p[36..39]. Binding comes first because ARB local parameters are set on the
// currently bound program.
template <class Program>
void bindWithLocals(const std::unique_ptr<Program>& program, const float* p) {
    if (!program) return;
    program->bind();
    for (unsigned int i = 0; i < 10; ++i)
        program->setLocal(i, p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]);
}

}  // namespace

VertexProgramBindingEffect::VertexProgramBindingEffect() = default;
VertexProgramBindingEffect::~VertexProgramBindingEffect() = default;

void VertexProgramBindingEffect::init(const char* paramText) {
    // A repeated init with an empty path leaves no program.
    program.reset();
    const std::string path = findParam(paramText, "Vertex Program");
    if (path[0] != '\0') program = std::make_unique<VertexProgram>(path.c_str());
}

void VertexProgramBindingEffect::render(float* params, float, float, float, float) {
    bindWithLocals(program, params);
}

FragmentProgramBindingEffect::FragmentProgramBindingEffect() = default;
FragmentProgramBindingEffect::~FragmentProgramBindingEffect() = default;

void FragmentProgramBindingEffect::init(const char* paramText) {
    program.reset();
    const std::string path = findParam(paramText, "Fragment Program");
    if (path[0] != '\0') program = std::make_unique<FragmentProgram>(path.c_str());
}

void FragmentProgramBindingEffect::render(float* params, float, float, float, float) {
    bindWithLocals(program, params);
}

}  // namespace Demo
