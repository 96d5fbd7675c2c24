#include "gfx/gl_names.h"

#include "platform/gl_api.h"
#include "shell/gl_window.h"

namespace Demo {

platform::GLContext currentGLContext() { return glReady ? renderContext : nullptr; }

void deleteGLName(GLNameKind kind, unsigned int name, platform::GLContext madeIn) {
    if (name == 0 || madeIn == nullptr || madeIn != currentGLContext()) return;
    const GLuint n = name;
    switch (kind) {
    case GLNameKind::Texture: glDeleteTextures(1, &n); break;
    case GLNameKind::DisplayList: glDeleteLists(n, 1); break;
    case GLNameKind::Program:
        // An entry point of the extension library, loaded before any program was made.
        if (glDeleteProgramsARB) glDeleteProgramsARB(1, &n);
        break;
    case GLNameKind::Buffer: glDeleteBuffers(1, &n); break;
    }
}

}  // namespace Demo
