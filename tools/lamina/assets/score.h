// Scores written as recipes (content/assets/*.toml): tracks, step patterns, chords and sections,
// turned into a Standard MIDI File.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lamina::assets {

struct RenderSettings {
    double gain = 0.5;          // synthesizer master gain
    double reverbRoom = 0.6, reverbDamp = 0.4, reverbWidth = 0.8, reverbLevel = 0.6;
    double chorusLevel = 1.0;
    double peak = 0.89;         // the rendered audio is scaled so its peak is this
    double tailSeconds = 5.0;   // sound kept after the last bar
    bool loop = false;          // fold the tail back onto the start, so the file loops
    double quality = 0.4;       // Vorbis VBR quality
};

struct CompiledScore {
    std::vector<uint8_t> midi;
    double bpm = 0;
    uint32_t tempo = 0;          // microseconds per quarter note in the file
    uint16_t division = 0;
    int bars = 0, beatsPerBar = 4;
    double musicSeconds = 0;     // length of the bars
    std::vector<std::string> trackNames;
    struct Section {
        std::string name;
        int firstBar, bars;
    };
    std::vector<Section> sections;
    RenderSettings render;
};

// Compiles the recipe of that name from content/assets; throws std::runtime_error with the
// recipe's name and the reason on a bad recipe.
CompiledScore compileScore(const std::string& recipeName);

// "A4" -> 69, "C#5" -> 73, "Bb3" -> 58; -1 when not a note name.
int noteNumber(const std::string& name);

}  // namespace lamina::assets
