// Giving back the GL names the engine generates. Every owner of a name (a texture, an ARB
// program, a display list) deletes it in its destructor through deleteGLName, so a show that is
// loaded again and again in one context keeps its name count and memory flat.
//
// A name belongs to the context that was current when it was generated. Once that context is
// gone (the window closed, or another one opened since) the name went with it, and deleting is
// skipped: a destructor that runs after the window closed touches no GL. Main thread only.
#pragma once

#include "platform/platform.h"

namespace Demo {

enum class GLNameKind { Texture, DisplayList, Program, Buffer };

// The context names generated now belong to: the window's while one is current, else null.
// An owner records it beside each name it generates.
platform::GLContext currentGLContext();

// Deletes name when madeIn is the current context. Name 0 and a null or stale madeIn do
// nothing. Program is an ARB vertex or fragment program; Buffer a vertex or index buffer object.
void deleteGLName(GLNameKind kind, unsigned int name, platform::GLContext madeIn);

}  // namespace Demo
