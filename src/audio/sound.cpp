#include "audio/sound.h"

#include "base/file_problem.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Demo {
namespace {

const char* const messageTitle = "BASS";

platform::Window* soundOwner = nullptr;
bool audioStarted = false;
StreamHandle current = 0;

}  // namespace

void initSound(platform::Window* window) {
    soundOwner = window;
    if (audioStarted) return;
    // Set before starting, so a failed start is not retried.
    audioStarted = true;
    if (!platform::startAudio()) platform::showMessage("BASS error", messageTitle, window != nullptr);
}

StreamHandle openStream(const char* fileName) {
    std::string problem;
    current = platform::openAudioStream(fileName, &problem);
    // The box does not name the file; the line beside it does.
    if (!problem.empty()) reportFileProblem(fileName, problem);
    if (current == 0)
        platform::showMessage("BASS error, file not found?", messageTitle, soundOwner != nullptr);
    return current;
}

void playStream(double position) {
    // The byte position is a 32-bit value. It is set before playing starts, so the device
    // never plays the old position in between.
    double bytes = std::trunc(position * static_cast<double>(platform::audioBytesPerSecond));
    if (bytes >= 0.0 && bytes < 4294967296.0)
        platform::setAudioStreamPosition(current, static_cast<uint64_t>(bytes));
    if (!platform::playAudioStream(current))
        platform::showMessage("BASS error, can not play stream?", messageTitle,
                              soundOwner != nullptr);
}

void stopStream(StreamHandle stream) { platform::stopAudioStream(stream); }

void readSpectrum(float* buffer) { platform::readAudioSpectrum(current, buffer); }

StreamHandle currentStream() { return current; }

StreamPlace streamPlace(StreamHandle stream) {
    StreamPlace place;
    place.frame = std::max<int64_t>(0, platform::audioStreamPosition(stream));
    place.playing = platform::isAudioStreamPlaying(stream);
    return place;
}

void restoreStreamPlace(StreamHandle stream, const StreamPlace& place) {
    if (stream == 0) return;
    platform::stopAudioStream(stream);
    platform::AudioPcm pcm;
    if (!platform::audioStreamPcm(stream, pcm)) return;
    const int64_t frame = std::min(place.frame, pcm.frames);
    platform::setAudioStreamPosition(stream, static_cast<uint64_t>(frame) * platform::audioBytesPerFrame);
    if (place.playing) platform::playAudioStream(stream);
}

}  // namespace Demo
