// A linked GLSL program made of one vertex and one fragment text.
//
// A program that did not build is empty: name() is 0, ok() false, problems() says why, and
// every setter does nothing, so the frame goes on; a caller skips drawing with it. The
// object owns its GL program and deletes it when destroyed, as long as the context it was
// made in is still current (gl_names.h). Main thread only.
#pragma once

#include "platform/platform.h"
#include "shaders/shader_problem.h"
#include "shaders/shader_source.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Demo {

class GlslProgram {
public:
    struct Uniform {
        std::string name;   // an array's without its "[0]"
        unsigned int type;  // GL_FLOAT, GL_FLOAT_VEC3, GL_SAMPLER_2D, ...
        int size;           // elements; 1 for a uniform that is no array
        int location;       // of the first element; -1 inside a uniform block
    };

    GlslProgram() = default;
    // An empty program that says why (a load that failed before anything was compiled).
    explicit GlslProgram(std::vector<ShaderProblem> problems);
    // Compiles both texts and links them. A source that already has problems is not
    // compiled; they become the program's. The logs of a build that succeeds (warnings) are
    // not kept. Compile and link messages are mapped back to the
    // files through each source's map; link messages, which name no line, are placed in the
    // fragment source's top file.
    GlslProgram(const ShaderSource& vertex, const ShaderSource& fragment);
    ~GlslProgram();
    GlslProgram(GlslProgram&& other) noexcept;
    GlslProgram& operator=(GlslProgram&& other) noexcept;
    GlslProgram(const GlslProgram&) = delete;
    GlslProgram& operator=(const GlslProgram&) = delete;

    bool ok() const { return name_ != 0; }
    unsigned int name() const { return name_; }
    const std::vector<ShaderProblem>& problems() const { return problems_; }

    // The active uniforms after linking, in GL's order: what the source declares and uses.
    const std::vector<Uniform>& uniforms() const { return uniforms_; }
    const Uniform* findUniform(const char* name) const;

    // glUseProgram(name()); an empty program binds 0.
    void use() const;

    // The location of a uniform ("iTime", "iChannelTime", "iChannelTime[2]"), -1 when the
    // program has no such active uniform. Answers are kept, so after a name's first use a
    // lookup neither allocates nor asks GL.
    int location(const char* name);

    // Set a uniform of this program whether it is bound or not (glProgramUniform*). A name
    // the program does not use is ignored; a value of the wrong type raises a GL error.
    // Samplers take their texture unit through setInt.
    void setFloat(const char* name, float x);
    void setVec2(const char* name, float x, float y);
    void setVec3(const char* name, float x, float y, float z);
    void setVec4(const char* name, float x, float y, float z, float w);
    void setInt(const char* name, int x);
    // count elements from the array's first: count floats, or 3 * count for vec3s.
    void setFloatArray(const char* name, int count, const float* values);
    void setVec3Array(const char* name, int count, const float* values);

private:
    void build(const ShaderSource& vertex, const ShaderSource& fragment);
    void listUniforms();
    void release();

    unsigned int name_ = 0;
    platform::GLContext context_ = nullptr;  // the context name_ was made in
    std::vector<ShaderProblem> problems_;
    std::vector<Uniform> uniforms_;
    std::map<std::string, int, std::less<>> locations_;  // found and missed names alike
};

}  // namespace Demo
