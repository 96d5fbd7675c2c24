#include "gfx/gpu_program.h"

#include "platform/gl_api.h"
#include "platform/platform.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace Demo {
namespace {

constexpr off_t maxProgramBytes = off_t(64) << 20;

void loadProgram(GLenum target, GLuint& name, const char* path, const char* compileError) {
    glGenProgramsARB(1, &name);
    glBindProgramARB(target, name);
    char* text = readTextFile(path);
    if (!text) return;
    glGetError();  // an error left by earlier GL work is not this program's
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
    if (glGetError() != GL_NO_ERROR) reportGfxError(compileError);
    delete[] text;
}

}  // namespace

char* readTextFile(const char* path) {
    struct stat status;
    if (!path || stat(path, &status) != 0 || status.st_size < 0 ||
        status.st_size > maxProgramBytes) {
        reportGfxError("Error reading file");
        return nullptr;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        reportGfxError("Error reading file");
        return nullptr;
    }
    const size_t size = size_t(status.st_size);
    char* buffer = new char[size + 2];
    const size_t got = std::fread(buffer, 1, size, file);
    buffer[got] = '\0';
    std::fclose(file);
    return buffer;
}

void reportGfxError(const char* text) { platform::showMessage(text, "PELK Error", false); }

VertexProgram::VertexProgram(const char* path) {
    loadProgram(GL_VERTEX_PROGRAM_ARB, programName, path, "Error compiling vertex program");
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

void VertexProgram::bind() {
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, programName);
}

void VertexProgram::unbind() { glDisable(GL_VERTEX_PROGRAM_ARB); }

void VertexProgram::setLocal(unsigned int index, float x, float y, float z, float w) {
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, index, x, y, z, w);
}

FragmentProgram::FragmentProgram(const char* path) {
    loadProgram(GL_FRAGMENT_PROGRAM_ARB, programName, path, "Error Compiling FragmentProgram");
}

void FragmentProgram::bind() {
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, programName);
}

void FragmentProgram::unbind() { glDisable(GL_FRAGMENT_PROGRAM_ARB); }

void FragmentProgram::setLocal(unsigned int index, float x, float y, float z, float w) {
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, index, x, y, z, w);
}

}  // namespace Demo
