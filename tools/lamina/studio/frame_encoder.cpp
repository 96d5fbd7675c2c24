#include "frame_encoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace lamina::studio {

PictureSize fitInside(PictureSize source, PictureSize box) {
    if (box.width <= 0 || box.height <= 0 || source.width <= 0 || source.height <= 0) return {};
    double scale = std::min({1.0, double(box.width) / source.width, double(box.height) / source.height});
    PictureSize out{int(std::floor(source.width * scale + 1e-9)), int(std::floor(source.height * scale + 1e-9))};
    out.width = std::clamp(out.width, 1, box.width);
    out.height = std::clamp(out.height, 1, box.height);
    return out;
}

std::vector<uint8_t> scaleToTopDown(const std::vector<uint8_t>& bottomUp, PictureSize source,
                                    PictureSize target) {
    const int sw = source.width, sh = source.height;
    const int tw = std::min(target.width, sw), th = std::min(target.height, sh);
    std::vector<uint8_t> out(size_t(tw) * th * 3);
    if (tw <= 0 || th <= 0 || bottomUp.size() < size_t(sw) * sh * 3) return {};
    // Column spans are the same for every row.
    std::vector<int> x0(tw), x1(tw);
    for (int x = 0; x < tw; ++x) {
        x0[x] = int(int64_t(x) * sw / tw);
        x1[x] = std::max(x0[x] + 1, int(int64_t(x + 1) * sw / tw));
    }
    std::vector<uint32_t> sums(size_t(tw) * 3);
    for (int y = 0; y < th; ++y) {
        // Output row y (top down) covers source rows [y0, y1) counted from the top.
        const int y0 = int(int64_t(y) * sh / th);
        const int y1 = std::max(y0 + 1, int(int64_t(y + 1) * sh / th));
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = y0; sy < y1; ++sy) {
            const uint8_t* row = bottomUp.data() + size_t(sh - 1 - sy) * sw * 3;
            for (int x = 0; x < tw; ++x)
                for (int sx = x0[x]; sx < x1[x]; ++sx)
                    for (int c = 0; c < 3; ++c) sums[size_t(x) * 3 + c] += row[size_t(sx) * 3 + c];
        }
        uint8_t* dst = out.data() + size_t(y) * tw * 3;
        for (int x = 0; x < tw; ++x) {
            const uint32_t n = uint32_t((x1[x] - x0[x]) * (y1 - y0));
            for (int c = 0; c < 3; ++c) dst[x * 3 + c] = uint8_t((sums[size_t(x) * 3 + c] + n / 2) / n);
        }
    }
    return out;
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Only plain C objects live in this frame, so the longjmp skips no destructor. Returns the
// bytes in *out (malloc'd by libjpeg), or false.
bool compress(const unsigned char* pixels, int width, int height, int quality, unsigned char** out,
              unsigned long* outSize) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::string encodeJpeg(const std::vector<uint8_t>& topDown, PictureSize size, int quality) {
    if (size.width <= 0 || size.height <= 0 || topDown.size() < size_t(size.width) * size.height * 3)
        return {};
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    bool ok = compress(topDown.data(), size.width, size.height, quality, &bytes, &length);
    std::string jpeg;
    if (ok && bytes) jpeg.assign(reinterpret_cast<const char*>(bytes), length);
    std::free(bytes);
    return jpeg;
}

std::string frameMessage(const nlohmann::json& header, const std::string& jpeg) {
    const std::string text = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const uint32_t n = uint32_t(text.size());
    std::string message;
    message.reserve(4 + text.size() + jpeg.size());
    for (int i = 0; i < 4; ++i) message += char((n >> (8 * i)) & 0xff);
    message += text;
    message += jpeg;
    return message;
}

FrameEncoder::FrameEncoder(Done done, int quality)
    : done_(std::move(done)), quality_(quality), thread_([this] { loop(); }) {}

FrameEncoder::~FrameEncoder() { stop(); }

void FrameEncoder::offer(RawFrame frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        waiting_ = std::move(frame);
    }
    wake_.notify_one();
}

void FrameEncoder::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void FrameEncoder::loop() {
    for (;;) {
        RawFrame frame;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
            if (stopping_) return;
            frame = std::move(*waiting_);
            waiting_.reset();
        }
        EncodedFrame encoded;
        encoded.version = frame.version;
        encoded.size = fitInside(frame.size, frame.box);
        std::string jpeg;
        if (encoded.size.width > 0 && frame.rgb.size() >= size_t(frame.size.width) * frame.size.height * 3)
            jpeg = encodeJpeg(scaleToTopDown(frame.rgb, frame.size, encoded.size), encoded.size, quality_);
        if (!jpeg.empty()) {
            nlohmann::json header = frame.header.is_object() ? frame.header : nlohmann::json::object();
            header["width"] = encoded.size.width;
            header["height"] = encoded.size.height;
            encoded.message = std::make_shared<const std::string>(frameMessage(header, jpeg));
        }
        done_(std::move(encoded));
    }
}

}  // namespace lamina::studio
