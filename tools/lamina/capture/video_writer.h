// MP4 output for captures: H.264 video from RGB frames and AAC audio from float samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lamina {

class VideoWriter {
public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Opens the file. With audioSampleRate 0 the file has no audio stream. False (with
    // error() set) when the file or an encoder cannot be opened.
    // comment, when not empty, is written as the file's comment tag. With copiedVideo the
    // video stream takes those codec parameters and its packets come from writeVideoPacket
    // (nothing is encoded); width and height are then ignored.
    bool open(const std::string& path, int width, int height, int fps, int audioSampleRate,
              const std::string& comment = "", const AVCodecParameters* copiedVideo = nullptr);
    // An encoded packet for a copied video stream, its times in timeBase.
    bool writeVideoPacket(AVPacket* packet, AVRational timeBase);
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
