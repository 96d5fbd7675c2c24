// ARB assembly vertex and fragment programs loaded from text files.
#pragma once

#include "platform/platform.h"

namespace Demo {

// Each constructor generates and binds a program object (target not enabled) and compiles
// the file's text, up to its first NUL. A GL error left pending before the compile is cleared
// first; one raised by the compile shows the class's message. The object exists in every
// case and binds even when it did not compile; a file that cannot be read is reported and not
// compiled at all:
// one that cannot be opened or read, or is larger than 64 MiB, shows "Error reading file".
// As neither message names the file, each comes with a line on stderr that names it and says
// why (file_problem.h): the read's problem, or where and why the compile failed.
// Each owns its program object: destroying it deletes the object (gl_names.h), so neither is
// copyable.
class VertexProgram {
public:
    // Leaves texture unit 0 active.
    explicit VertexProgram(const char* path);
    virtual ~VertexProgram();
    VertexProgram(const VertexProgram&) = delete;
    VertexProgram& operator=(const VertexProgram&) = delete;
    virtual void bind();    // enables GL_VERTEX_PROGRAM_ARB and binds the program
    virtual void unbind();  // disables the target; the binding stays
    // Goes to whatever program is bound to the target: bind first.
    void setLocal(unsigned int index, float x, float y, float z, float w);

    unsigned int programName = 0;

private:
    platform::GLContext glContext_ = nullptr;  // the context programName was generated in
};

class FragmentProgram {
public:
    explicit FragmentProgram(const char* path);
    virtual ~FragmentProgram();
    FragmentProgram(const FragmentProgram&) = delete;
    FragmentProgram& operator=(const FragmentProgram&) = delete;
    virtual void bind();
    virtual void unbind();
    void setLocal(unsigned int index, float x, float y, float z, float w);

    unsigned int programName = 0;

private:
    platform::GLContext glContext_ = nullptr;  // the context programName was generated in
};

}  // namespace Demo
