#include "gfx/gpu_program.h"

#include "base/file_reader.h"
#include "gfx/gfx_error.h"
#include "gfx/gl_names.h"
#include "platform/gl_api.h"

#include <cstring>
#include <vector>

namespace Demo {
namespace {

constexpr size_t maxProgramBytes = size_t(64) << 20;

// The text is read without translation and ends at its first NUL (readFileText adds one).
void loadProgram(GLenum target, GLuint& name, platform::GLContext& context, const char* path,
                 const char* compileError) {
    glGenProgramsARB(1, &name);
    context = currentGLContext();
    glBindProgramARB(target, name);
    std::vector<char> text;
    if (readFileText(path, text, maxProgramBytes) != FileRead::Ok) {
        reportGfxError("Error reading file");
        return;
    }
    glGetError();  // an error left by earlier GL work is not this program's
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text.data())),
                       text.data());
    if (glGetError() != GL_NO_ERROR) reportGfxError(compileError);
}

}  // namespace

VertexProgram::VertexProgram(const char* path) {
    loadProgram(GL_VERTEX_PROGRAM_ARB, programName, glContext_, path,
                "Error compiling vertex program");
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

VertexProgram::~VertexProgram() { deleteGLName(GLNameKind::Program, programName, glContext_); }

void VertexProgram::bind() {
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, programName);
}

void VertexProgram::unbind() { glDisable(GL_VERTEX_PROGRAM_ARB); }

void VertexProgram::setLocal(unsigned int index, float x, float y, float z, float w) {
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, index, x, y, z, w);
}

FragmentProgram::FragmentProgram(const char* path) {
    loadProgram(GL_FRAGMENT_PROGRAM_ARB, programName, glContext_, path,
                "Error Compiling FragmentProgram");
}

FragmentProgram::~FragmentProgram() { deleteGLName(GLNameKind::Program, programName, glContext_); }

void FragmentProgram::bind() {
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, programName);
}

void FragmentProgram::unbind() { glDisable(GL_FRAGMENT_PROGRAM_ARB); }

void FragmentProgram::setLocal(unsigned int index, float x, float y, float z, float w) {
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, index, x, y, z, w);
}

}  // namespace Demo
