#include "shaders/soundtrack_wave.h"

#include "audio/sound.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>

namespace Demo {

bool readSoundtrackMono(float* out, int count) {
    std::fill(out, out + count, 0.0f);
    const StreamHandle stream = currentStream();
    platform::AudioPcm pcm;
    if (stream == 0 || !platform::isAudioStreamPlaying(stream) ||
        !platform::audioStreamPcm(stream, pcm) || !pcm.samples)
        return false;
    const int64_t first = platform::audioStreamPosition(stream) - count;
    for (int n = 0; n < count; ++n) {
        const int64_t frame = first + n;
        if (frame < 0 || frame >= pcm.frames) continue;
        const int16_t* s = pcm.samples + frame * 2;
        out[n] = (float(s[0]) + float(s[1])) * (0.5f / 32768.0f);
    }
    return true;
}

}  // namespace Demo
