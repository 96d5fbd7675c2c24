// The waveform of what the soundtrack plays now, as Shadertoy's sound input shows it.
#pragma once

namespace Demo {

constexpr int soundtrackWaveSamples = 512;

// Writes soundtrackWaveSamples values: the mono mix (L + R) / 2 of the frames of the current
// soundtrack stream (sound.h) that end at the frame heard now (the window the spectrum's
// analysis ends on), oldest first, as 0.5 + 0.5 * sample, so silence is 0.5 and full scale
// 0 and 1. Frames before the stream's start read as silence; with no stream, or one that is
// not playing, every value is 0.5. No GL. Main thread.
void readSoundtrackWave(float* out);

}  // namespace Demo
