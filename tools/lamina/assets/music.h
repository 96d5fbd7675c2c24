// Audio rendered from the scores' own MIDI files with FluidSynth and a General MIDI soundfont.
#pragma once

#include "assets/score.h"

#include <string>
#include <vector>

namespace lamina::assets {

constexpr int audioRate = 44100;

// Plays the MIDI bytes, as the player's MIDI reader reads them, through FluidSynth, every event
// at its sample, and returns interleaved stereo floats: the music's length plus the tail, or
// exactly the music's length for a loop (the tail is then mixed back onto the start).
// `limitSeconds` > 0 stops earlier (for checks).
// Throws std::runtime_error when the soundfont cannot be loaded or the MIDI has no header.
std::vector<float> renderScore(const CompiledScore& score, const std::string& soundfont, double limitSeconds = 0);

std::string defaultSoundfont();

}  // namespace lamina::assets
