// Any bytes as a sound file, decoded by libsndfile through its virtual I/O as a stream is at
// open: either interleaved 16-bit stereo within the length limit, or nothing. The limit is a
// few seconds instead of the player's ten minutes: the decoder reserves up to the limit from
// the header's frame count, and under the sanitiser's allocator a reserve that size for every
// input would cost more than the decoding.
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// libsndfile does not free the Vorbis stream information of an Ogg file whose headers it
// rejects; that leak is the library's, on its error path, not this loader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> pcm;
    constexpr int maxSeconds = 5;
    const bool ok = platform::decodeAudioBytes(data, size, pcm, maxSeconds);
    if (!ok && !pcm.empty()) std::abort();
    const size_t maxValues = size_t(maxSeconds) * platform::audioSampleRate * 2;
    if (pcm.size() % 2 != 0 || pcm.size() > maxValues) std::abort();
    return 0;
}
