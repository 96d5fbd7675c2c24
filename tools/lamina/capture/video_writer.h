// MP4 output for captures: H.264 video from RGB frames and AAC audio from float samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lamina {

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Opens the file. With audioSampleRate 0 the file has no audio stream. False (with
    // error() set) when the file or an encoder cannot be opened.
    bool open(const std::string& path, int width, int height, int fps, int audioSampleRate);
    // One frame of tightly packed RGB rows, bottom row first (as glReadPixels gives them).
    bool writeFrame(const uint8_t* rgbBottomUp);
    // Interleaved stereo samples in [-1, 1]; any count, buffered into encoder frames.
    bool writeAudio(const float* interleavedStereo, int sampleFrames);
    // Flushes both encoders, writes the trailer and puts the file in place: until then it is a
    // temporary file beside it, and a writer destroyed without close() leaves no file.
    bool close();

    const std::string& error() const { return lastError; }
    int64_t framesWritten() const;
    int64_t audioSamplesWritten() const;

private:
    struct State;
    std::unique_ptr<State> state;
    std::string lastError;
};

}  // namespace lamina
