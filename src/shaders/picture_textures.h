// Pictures as the textures a pass samples: RGBA8, linear with mipmaps, repeating, upright
// (the picture's bottom row at t = 0, so uv = fragCoord / iResolution shows it the right way
// up, as Shadertoy shows its pictures). Main thread, a context current.
#pragma once

#include "shaders/built_in_pictures.h"
#include "shaders/owned_gl_objects.h"

#include <string>

namespace Demo {

// The picture file at path through the engine's loader (gfx/texture.h), which reports a file
// it cannot use, once. Empty (name 0) when it could not be loaded. A JPEG comes at the size
// the loader gives it, which makes each side a power of two. upright false keeps the file's
// row order instead: its top row at t = 0.
OwnedTexture loadPictureTexture(const std::string& path, bool upright = true);

OwnedTexture builtInPictureTexture(const BuiltInPicture& picture);

}  // namespace Demo
