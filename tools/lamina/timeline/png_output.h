// Writing a cairo image as a PNG file that readers see whole or not at all.
#pragma once

#include <cairo.h>

#include <string>

namespace lamina {

// Writes the PNG to a new temporary file in path's folder, then renames it over path. On
// failure the temporary file is removed, path is untouched, and error says why.
bool writePngAtomically(cairo_surface_t* surface, const std::string& path, std::string& error);

}  // namespace lamina
