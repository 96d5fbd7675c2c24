// The sound layer: start audio, open the one current stream, start it at a time, stop a
// stream, read the spectrum of what is heard. Main thread only.
//
// There is one current stream: playStream and readSpectrum act on the stream opened last,
// whichever effect opened it. Failures are reported in "BASS" message boxes and never stop the
// program. The output mode (device or offline) is the executable's choice, made on the
// platform layer before the first initSound.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace Demo {

using StreamHandle = uint32_t;  // 0 when opening failed

// Remembers window as the owner of later messages; the first call only also starts audio.
// When no output opens, the "BASS" box is followed by one stderr line that names the cause.
void initSound(platform::Window* window);
// Opens the file and makes it the current stream (0 when it cannot be opened). A file that
// cannot be used, or was cut short and plays only what it holds, is named in one line on
// stderr with what is wrong (file_problem.h), beside the box of a failed open.
//
// The samples are decoded on a worker thread, so a show's loading goes on meanwhile. Whether
// the file opens is known and reported here; what its decode finds (cut short, or corrupt
// further in, which leaves the stream silent and shows the same box) is reported by the
// first call below that waits for it: playing, reading the spectrum, a place, the next open,
// or finishOpeningStreams.
StreamHandle openStream(const char* fileName);
// Waits for every stream still decoding and reports what each decode found.
void finishOpeningStreams();
// Starts the current stream at position seconds into it, by the byte rule
// trunc(position * platform::audioBytesPerSecond), computed in double. A position before the
// start or beyond the stream is not applied: the stream then plays from where it was.
void playStream(double position);
void stopStream(StreamHandle stream);
// Writes the 512 spectrum magnitudes of the current stream, lowest band first. With no
// current stream nothing is written.
void readSpectrum(float* buffer);
StreamHandle currentStream();

// Where a stream stands on the platform clock: the frame heard now and whether it plays.
struct StreamPlace {
    int64_t frame = 0;
    bool playing = false;
};
StreamPlace streamPlace(StreamHandle stream);
// Puts the stream back at place as of the clock's present reading (a seek). No stream: nothing.
void restoreStreamPlace(StreamHandle stream, const StreamPlace& place);

}  // namespace Demo
