#include "audio/sound.h"

#include "base/file_problem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Demo {
namespace {

const char* const messageTitle = "BASS";

platform::Window* soundOwner = nullptr;
bool audioStarted = false;
StreamHandle current = 0;

// A stream opened while its file still decodes, with the name it was opened by: what the
// decode finds is reported once it is waited for.
struct DecodingStream {
    std::string fileName;
    StreamHandle stream;
};
std::vector<DecodingStream> decoding;

void reportDecode(const DecodingStream& opened) {
    std::string problem;
    const platform::AudioDecode result = platform::finishAudioStream(opened.stream, &problem);
    // Audio closed and started again since the open: the handle is gone or names another file.
    platform::AudioPcm pcm;
    if (result == platform::AudioDecode::NoStream || !platform::audioStreamPcm(opened.stream, pcm) ||
        opened.fileName != pcm.path)
        return;
    if (!problem.empty()) reportFileProblem(opened.fileName, problem);
    if (result == platform::AudioDecode::Failed)
        platform::showMessage("BASS error, file not found?", messageTitle, soundOwner != nullptr);
}

}  // namespace

void initSound(platform::Window* window) {
    soundOwner = window;
    if (audioStarted) return;
    // Set before starting, so a failed start is not retried.
    audioStarted = true;
    if (platform::startAudio()) return;
    platform::showMessage("BASS error", messageTitle, window != nullptr);
    // Without an output no stream opens, so the boxes that follow say "file not found?" and
    // "can not play stream?" of files that are there; one line says what they mean.
    std::string problem = platform::audioStartProblem();
    if (problem.empty()) problem = "audio could not be started";
    const std::string line = "sound: " + problem +
                             ": playing without sound; the BASS messages about sound files that "
                             "follow come from this, not from the files\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

StreamHandle openStream(const char* fileName) {
    // Earlier opens are reported first, so lines keep the order of the opens.
    finishOpeningStreams();
    std::string problem;
    current = platform::startAudioStream(fileName, &problem);
    // The box does not name the file; the line beside it does.
    if (!problem.empty()) reportFileProblem(fileName, problem);
    if (current == 0)
        platform::showMessage("BASS error, file not found?", messageTitle, soundOwner != nullptr);
    else
        decoding.push_back({fileName, current});
    return current;
}

void finishOpeningStreams() {
    std::vector<DecodingStream> opened;
    opened.swap(decoding);
    for (const DecodingStream& stream : opened) reportDecode(stream);
}

void playStream(double position) {
    finishOpeningStreams();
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

void readSpectrum(float* buffer) {
    finishOpeningStreams();
    platform::readAudioSpectrum(current, buffer);
}

StreamHandle currentStream() { return current; }

StreamPlace streamPlace(StreamHandle stream) {
    finishOpeningStreams();
    StreamPlace place;
    place.frame = std::max<int64_t>(0, platform::audioStreamPosition(stream));
    place.playing = platform::isAudioStreamPlaying(stream);
    return place;
}

void restoreStreamPlace(StreamHandle stream, const StreamPlace& place) {
    finishOpeningStreams();
    if (stream == 0) return;
    platform::stopAudioStream(stream);
    platform::AudioPcm pcm;
    if (!platform::audioStreamPcm(stream, pcm)) return;
    const int64_t frame = std::min(place.frame, pcm.frames);
    platform::setAudioStreamPosition(stream, static_cast<uint64_t>(frame) * platform::audioBytesPerFrame);
    if (place.playing) platform::playAudioStream(stream);
}

}  // namespace Demo
