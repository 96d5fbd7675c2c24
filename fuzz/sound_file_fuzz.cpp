// Any bytes as a sound file, decoded by libsndfile through its virtual I/O as a stream is at
// open: either interleaved 16-bit stereo within the length limit, or nothing.
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// libsndfile does not free the Vorbis stream information of an Ogg file whose headers it
// rejects; that leak is the library's, on its error path, not this loader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> pcm;
    const bool ok = platform::decodeAudioBytes(data, size, pcm);
    if (!ok && !pcm.empty()) std::abort();
    const size_t maxValues = size_t(platform::maxAudioStreamSeconds) * platform::audioSampleRate * 2;
    if (pcm.size() % 2 != 0 || pcm.size() > maxValues) std::abort();
    return 0;
}
