#include "gfx/gpu_program.h"

#include "base/file_problem.h"
#include "base/file_reader.h"
#include "gfx/gfx_error.h"
#include "gfx/gl_names.h"
#include "platform/gl_api.h"

#include <cstring>
#include <string>
#include <vector>

namespace Demo {
namespace {

constexpr size_t maxProgramBytes = size_t(64) << 20;

// Why the program just given did not compile, on one line: where the driver stopped and
// what it says.
std::string compileProblem(size_t length) {
    if (length == 0) return "empty";
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const GLubyte* said = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    std::string text = said ? reinterpret_cast<const char*>(said) : "";
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::string what = "does not compile (";
    if (position >= 0) what += "at byte " + std::to_string(position) + (text.empty() ? "" : ": ");
    what += text.empty() && position < 0 ? "no reason given" : text;
    return what + ")";
}

// The text is read without translation and ends at its first NUL (readFileText adds one).
// The messages do not name the file, so each comes with a line that does.
void loadProgram(GLenum target, GLuint& name, platform::GLContext& context, const char* path,
                 const char* compileError) {
    glGenProgramsARB(1, &name);
    context = currentGLContext();
    glBindProgramARB(target, name);
    std::vector<char> text;
    const FileRead read = readFileText(path, text, maxProgramBytes);
    if (read != FileRead::Ok) {
        reportFileProblem(path ? path : "", fileReadProblem(read, 0, maxProgramBytes));
        reportGfxError("Error reading file");
        return;
    }
    glGetError();  // an error left by earlier GL work is not this program's
    const size_t length = std::strlen(text.data());
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(length), text.data());
    if (glGetError() != GL_NO_ERROR) {
        reportFileProblem(path ? path : "", compileProblem(length));
        reportGfxError(compileError);
    }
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
