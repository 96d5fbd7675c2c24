#include "capture/frame_images.h"
#include "capture/video_writer.h"

#include <gtest/gtest.h>
#include <png.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

std::filesystem::path scratchDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("lamina-capture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

// Bottom row red, every other row blue: a frame whose orientation can be checked.
std::vector<uint8_t> redBottomFrame(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (y == 0) p[0] = 255; else p[2] = 255;
        }
    return rgb;
}

struct DecodedPng {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

DecodedPng readPng(const std::string& path) {
    DecodedPng out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
    }
    return out;
}

}  // namespace

TEST(PngFrame, WritesTopRowFirst) {
    auto path = (scratchDir() / "frame.png").string();
    auto rgb = redBottomFrame(8, 4);
    std::string error;
    ASSERT_TRUE(lamina::writePngFrame(path, rgb.data(), 8, 4, error)) << error;
    DecodedPng png = readPng(path);
    ASSERT_EQ(png.width, 8);
    ASSERT_EQ(png.height, 4);
    const uint8_t* lastRow = &png.rgba[3 * 8 * 4];
    EXPECT_EQ(lastRow[0], 255) << "the bottom row of GL's frame is the last row of the picture";
    EXPECT_EQ(png.rgba[2], 255) << "the top row is blue";
    EXPECT_FALSE(lamina::writePngFrame("/nonexistent-dir/x.png", rgb.data(), 8, 4, error));
}

TEST(ContactSheet, LaysOutLabelledThumbnailsInAGrid) {
    lamina::ContactSheet sheet(3, 40);
    auto rgb = redBottomFrame(80, 60);
    for (int i = 0; i < 4; ++i) sheet.add(rgb.data(), 80, 60, std::to_string(i) + ".00 s");
    auto path = (scratchDir() / "sheet.png").string();
    std::string error;
    ASSERT_TRUE(sheet.write(path, error)) << error;
    DecodedPng png = readPng(path);
    // 3 columns of 40 px plus gaps; 2 rows of 30 px thumbnails plus labels and gaps.
    EXPECT_EQ(png.width, 3 * (40 + 6) + 6);
    EXPECT_EQ(png.height, 2 * (30 + 18 + 6) + 6);
    const uint8_t* firstThumbTopLeft = &png.rgba[(6 * png.width + 6) * 4];
    EXPECT_GT(firstThumbTopLeft[2], 200) << "thumbnail top is blue";
    EXPECT_FALSE(lamina::ContactSheet(3, 40).write(path, error)) << "an empty sheet is not written";
}

TEST(VideoWriter, VideoAndAudioStreamsHaveTheCapturedLength) {
    const int w = 64, h = 48, fps = 25, rate = 44100, frames = 50;  // two seconds
    auto path = (scratchDir() / "clip.mp4").string();
    {
        lamina::VideoWriter writer;
        ASSERT_TRUE(writer.open(path, w, h, fps, rate)) << writer.error();
        auto rgb = redBottomFrame(w, h);
        std::vector<float> audio(static_cast<size_t>(rate / fps) * 2);
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < audio.size() / 2; ++i)
                audio[2 * i] = audio[2 * i + 1] = 0.5f * std::sin(0.06f * static_cast<float>(i));
            ASSERT_TRUE(writer.writeFrame(rgb.data()));
            ASSERT_TRUE(writer.writeAudio(audio.data(), rate / fps));
        }
        ASSERT_TRUE(writer.close()) << writer.error();
        EXPECT_EQ(writer.framesWritten(), frames);
        EXPECT_EQ(writer.audioSamplesWritten(), 2 * rate);
    }
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 2u);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        EXPECT_NEAR(seconds, 2.0, 0.05) << "stream " << i;
    }
    EXPECT_EQ(format->streams[0]->codecpar->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(format->streams[1]->codecpar->codec_id, AV_CODEC_ID_AAC);
    avformat_close_input(&format);
}

TEST(VideoWriter, UnwritablePathIsAnError) {
    lamina::VideoWriter writer;
    EXPECT_FALSE(writer.open("/nonexistent-dir/clip.mp4", 64, 48, 25, 44100));
    EXPECT_FALSE(writer.error().empty());
}
