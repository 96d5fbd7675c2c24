#include "frame_encoder.h"

#include "studio_pictures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace lamina::studio;
using studio_test::decodeJpeg;
using studio_test::gradient;

namespace {


}  // namespace

TEST(FrameEncoder, PicturesKeepTheSourceAspectInsideTheBox) {
    const struct { PictureSize box; PictureSize fit; } cases[] = {
        {{800, 600}, {800, 600}}, {{400, 400}, {400, 300}}, {{400, 100}, {133, 100}},
        {{1600, 1200}, {800, 600}}, {{1, 1}, {1, 1}},       {{0, 600}, {0, 0}},
    };
    for (const auto& c : cases) {
        PictureSize fit = fitInside({800, 600}, c.box);
        EXPECT_EQ(fit.width, c.fit.width) << c.box.width << "x" << c.box.height;
        EXPECT_EQ(fit.height, c.fit.height) << c.box.width << "x" << c.box.height;
    }
}

TEST(FrameEncoder, ScaledPictureIsUprightAndDecodes) {
    const PictureSize source{80, 60}, target{40, 30};
    std::string jpeg = encodeJpeg(scaleToTopDown(gradient(80, 60), source, target), target, 90);
    auto picture = decodeJpeg(jpeg);
    ASSERT_TRUE(picture.ok);
    ASSERT_EQ(picture.width, 40);
    ASSERT_EQ(picture.height, 30);
    auto at = [&](int x, int y, int c) { return int(picture.rgb[(size_t(y) * 40 + x) * 3 + c]); };
    // Top left of the picture is the last source row's first pixel: no red, full green.
    EXPECT_LT(at(1, 1, 0), 30);
    EXPECT_GT(at(1, 1, 1), 220);
    EXPECT_GT(at(38, 28, 0), 220);
    EXPECT_LT(at(38, 28, 1), 30);
    EXPECT_NEAR(at(20, 15, 2), 40, 12);
}

TEST(FrameEncoder, MessageIsLengthHeaderThenJpeg) {
    std::string message = frameMessage({{"frame", 3}}, "JPEGBYTES");
    const std::string header = "{\"frame\":3}";
    ASSERT_EQ(message.size(), 4 + header.size() + 9);
    EXPECT_EQ(uint8_t(message[0]), header.size());
    EXPECT_EQ(message.substr(1, 3), std::string(3, '\0'));
    EXPECT_EQ(message.substr(4, header.size()), header);
    EXPECT_EQ(message.substr(4 + header.size()), "JPEGBYTES");
}

// While the thread is busy with frame 1, frames 2, 3 and 4 arrive: only 4 is encoded after it.
TEST(FrameEncoder, NewestFrameReplacesOneNotYetEncoded) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> done;
    bool release = false;
    FrameEncoder encoder([&](EncodedFrame frame) {
        EXPECT_TRUE(frame.message);
        const std::string m = frame.message ? *frame.message : frameMessage({{"frame", -1}}, "");
        const uint32_t n = uint8_t(m[0]) | uint8_t(m[1]) << 8;
        auto header = nlohmann::json::parse(m.substr(4, n));
        std::unique_lock<std::mutex> lock(mutex);
        done.push_back(header["frame"].get<int>());
        EXPECT_EQ(header["width"], 16);
        EXPECT_EQ(header["height"], 12);
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    auto offer = [&](int frame) { encoder.offer(RawFrame{gradient(32, 24), {32, 24}, {16, 16}, {{"frame", frame}}}); };
    offer(1);
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done.size() == 1; });
    }
    offer(2);
    offer(3);
    offer(4);
    {
        std::unique_lock<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done.size() == 2; });
    }
    encoder.stop();
    EXPECT_EQ(done, (std::vector<int>{1, 4}));
}
