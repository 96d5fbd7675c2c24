// The studio's frames as JPEG: pixels read back from GL go in on the main thread, one encoder
// thread scales and encodes them, and the finished message comes out through a callback on
// that thread (the server posts it back to its own loop). A slot, not a queue: a frame offered
// while another waits replaces it, so a slow encoder costs frames, never memory or latency.
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lamina::studio {

struct PictureSize {
    int width = 0, height = 0;
};

// The largest size with the source's aspect that fits in the box, never larger than the
// source, at least 1 x 1. A box with a side of 0 or less gives 0 x 0.
PictureSize fitInside(PictureSize source, PictureSize box);

// RGB rows bottom to top (as glReadPixels gives them), width * height * 3 bytes, to RGB rows
// top to bottom at the size asked (no larger than the source): each output pixel is the mean
// of the source pixels it covers.
std::vector<uint8_t> scaleToTopDown(const std::vector<uint8_t>& bottomUp, PictureSize source,
                                    PictureSize target);

// Baseline JPEG of top-to-bottom RGB rows; empty when libjpeg fails.
std::string encodeJpeg(const std::vector<uint8_t>& topDown, PictureSize size, int quality);

// The binary message a client receives: the header's length N as a little-endian uint32, N
// bytes of header JSON, then the JPEG.
std::string frameMessage(const nlohmann::json& header, const std::string& jpeg);

struct RawFrame {
    std::vector<uint8_t> rgb;  // bottom to top
    PictureSize size;
    PictureSize box;           // the picture fits in this
    nlohmann::json header;     // sent with width and height added
    uint64_t version = 0;      // which picture of the caller's this is; passed on unchanged
};

struct EncodedFrame {
    std::shared_ptr<const std::string> message;  // frameMessage(), ready to send; null when the
                                                 // pixels could not be encoded
    PictureSize size;
    uint64_t version = 0;  // the raw frame's
};

class FrameEncoder {
public:
    // done is called on the encoder thread once for every frame the thread takes (a replaced
    // frame is never taken), and never after stop() has returned.
    using Done = std::function<void(EncodedFrame)>;
    explicit FrameEncoder(Done done, int quality = 80);
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // Any thread. Replaces a frame offered before that the thread has not taken yet.
    void offer(RawFrame frame);
    // Waits for the frame being encoded, drops one waiting, joins the thread. Idempotent.
    void stop();

private:
    void loop();

    Done done_;
    int quality_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<RawFrame> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lamina::studio
