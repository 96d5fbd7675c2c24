// The shipped show, captured at fixed times on the stepping clock, against stored pictures.
// After an intended change to the show, regenerate them with tests/show/update_golden_frames.sh.
#include "capture/offscreen_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Eight-bit RGB with rows packed end to end. A width of 0 marks a picture that could not be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Converts whatever format the file has to RGB through libpng's simplified API. The size is filled
// in only after the pixels have decoded, so a file that is absent or breaks off midway still
// returns width 0.
Picture readPng(const fs::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
    }
    return picture;
}

struct GoldenFrame {
    int frame;
    std::string what;
};

// Each line holds a frame number, then free text: "12 title" gives frame 12 and " title", whose
// leading space separates it from the file name in the trace. An unopenable list gives an empty
// result, which the test rejects.
std::vector<GoldenFrame> goldenFrames() {
    std::vector<GoldenFrame> frames;
    std::ifstream list(LAMINA_GOLDEN_DIR "/../golden_frames.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        GoldenFrame golden;
        fields >> golden.frame;
        std::getline(fields, golden.what);
        frames.push_back(golden);
    }
    return frames;
}

}  // namespace

TEST(ShowGoldenFrames, MatchTheStoredPicturesWithinTolerance) {
    const std::vector<GoldenFrame> frames = goldenFrames();
    ASSERT_FALSE(frames.empty()) << "no golden frames listed";
    const fs::path out = fs::temp_directory_path() / ("lamina_golden_" + std::to_string(::getpid()));
    fs::remove_all(out);

    lamina::CaptureOptions options;
    options.showDir = LAMINA_SHOW_DIR;
    options.fps = 2;
    options.width = 160;
    options.height = 120;
    options.pngDir = out.string();
    options.progress = false;
    lamina::CaptureResult result = lamina::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;

    for (const GoldenFrame& golden : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", golden.frame);
        SCOPED_TRACE(std::string(name) + golden.what);
        const Picture want = readPng(fs::path(LAMINA_GOLDEN_DIR) / name);
        const Picture got = readPng(out / name);
        // A failed read has width 0 and stops here. Equal sizes also mean equal buffer lengths,
        // which the loop relies on when it indexes both with one counter.
        ASSERT_EQ(want.width, 160) << "missing reference";
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        // Mesa versions and CPU features may round a little differently; a wrong scene, camera,
        // time or colour changes far more than this.
        double sum = 0;
        long far = 0;
        for (size_t i = 0; i < want.rgb.size(); ++i) {
            const int d = std::abs(static_cast<int>(got.rgb[i]) - static_cast<int>(want.rgb[i]));
            sum += d;
            if (d > 48) ++far;
        }
        // The two limits catch different errors. A picture has 160 * 120 * 3 = 57600 channels.
        // Shifting every channel by 5 fails the mean although none is off by more than 48; 3% of
        // the channels off by 60 give a mean of only 1.8 but fail the share.
        const double mean = sum / static_cast<double>(want.rgb.size());
        EXPECT_LT(mean, 4.0) << "mean channel difference";
        EXPECT_LT(static_cast<double>(far) / static_cast<double>(want.rgb.size()), 0.02)
            << "share of channels off by more than 48";
    }
    fs::remove_all(out);
}
