// A Shadertoy project, as its API and the common browser exporters write it in JSON, made
// into a lamina show.
//
// The export is {"Shader": {...}}, the shader object itself, or a list holding one. Its
// "renderpass" list holds passes with "type" (image, buffer, common, sound, cubemap), "name"
// ("Buffer A"), "code", "inputs" (each with "id", "ctype" or "type", "channel" 0-3, "src" or
// "filepath", and "sampler" {filter, wrap, vflip}) and "outputs" (each with "id"). A buffer
// input names the buffer whose output has its id (or, failing that, whose
// /media/previz/bufferNN.png its src is); a cube map input names the cube map pass ("Cube A",
// drawn as a `Cube=1` target) the same way, /media/previz/cubemap00.png, or else a picture
// that the generated environment `cube:` stands in for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lamina {

struct ImportedShow {
    std::string toml;                               // show.toml
    std::map<std::string, std::vector<uint8_t>> files;  // data/... relative to the show
    // One line for each thing the show has in place of what the project had, or leaves out.
    std::vector<std::string> substitutions;
};

// The largest export read.
constexpr size_t maxShadertoyExportBytes = size_t(16) << 20;

// The show for the project in json: one `shader` effect per pass in Shadertoy's order
// (buffers A to D, the cube map pass, then Image), the sources under data/shaders/, Common, stand-ins for the
// inputs it has no file for; the soundtrack and a clear of the starter show first. False with
// error set when the text is not such a project. The soundtrack's bytes are not made here:
// the show names data/music.ogg, which the caller writes (musicPath).
bool importShadertoy(const std::string& json, ImportedShow& show, std::string& error);

extern const char* const importedMusicPath;

}  // namespace lamina
