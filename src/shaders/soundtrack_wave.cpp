#include "shaders/soundtrack_wave.h"

#include "audio/sound.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdint>

namespace Demo {

void readSoundtrackWave(float* out) {
    std::fill(out, out + soundtrackWaveSamples, 0.5f);
    const StreamHandle stream = currentStream();
    platform::AudioPcm pcm;
    if (stream == 0 || !platform::isAudioStreamPlaying(stream) ||
        !platform::audioStreamPcm(stream, pcm) || !pcm.samples)
        return;
    const int64_t first = platform::audioStreamPosition(stream) - soundtrackWaveSamples;
    for (int n = 0; n < soundtrackWaveSamples; ++n) {
        const int64_t frame = first + n;
        if (frame < 0 || frame >= pcm.frames) continue;
        const int16_t* s = pcm.samples + frame * 2;
        const float mono = (float(s[0]) + float(s[1])) * (0.5f / 32768.0f);
        out[n] = std::clamp(0.5f + 0.5f * mono, 0.0f, 1.0f);
    }
}

}  // namespace Demo
