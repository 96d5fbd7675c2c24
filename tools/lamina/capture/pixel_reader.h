// Reads the back buffer of the current GL context through two pixel-pack buffers: a frame's
// read is started when it is drawn and its pixels are collected after the next one is drawn,
// so the copy need not finish while the frame's drawing does.
#pragma once

#include <cstdint>

namespace lamina {

class PixelReader {
public:
    // RGB frames of width x height; needs the GL context current in every call.
    PixelReader(int width, int height);
    ~PixelReader();
    PixelReader(const PixelReader&) = delete;
    PixelReader& operator=(const PixelReader&) = delete;

    // Starts reading the back buffer. When two reads are outstanding, the older one must be
    // collected first.
    void start();
    // Whether a started read has not been collected yet.
    bool pending() const { return outstanding > 0; }
    // Copies the oldest outstanding read's pixels (rows bottom first, tightly packed) to out.
    // False when the driver would not map the buffer.
    bool collect(uint8_t* out);

private:
    int width;
    int height;
    unsigned int buffers[2] = {0, 0};
    int next = 0;         // buffer the next start reads into
    int outstanding = 0;  // started and not yet collected, 0 to 2
};

}  // namespace lamina
