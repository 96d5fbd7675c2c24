// What the soundtrack plays now, as the analyses of the music texture and of Bonzomatic's
// FFT textures read it.
#pragma once

namespace Demo {

// Writes count values (-1..1): the mono mix (L + R) / 2 of the frames of the current
// soundtrack stream (sound.h) that end at the frame heard now, oldest first. Frames before
// the stream's start read as silence (0); with no stream, or one that is not playing, every
// value is 0 and the result is false. No GL, no allocation. Main thread.
bool readSoundtrackMono(float* out, int count);

}  // namespace Demo
