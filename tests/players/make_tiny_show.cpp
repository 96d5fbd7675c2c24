// Writes a tiny show folder for the players' smoke test: a one-second loading tune, a loading
// picture and a demo.demo that clears to a colour for 219 seconds.
#include "script/demo_file.h"

#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool writeTune(const fs::path& path) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // Left and right alternate: frame i fills places 2i and 2i + 1, so one second takes 88200
    // floats. The step of 0.0627 radians a frame gives 0.0627 * 44100 / 6.2832, about 440 Hz.
    std::vector<float> samples(44100 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[2 * i] = samples[2 * i + 1] = 0.2f * std::sin(static_cast<float>(i) * 0.0627f);
    // The count is in frames, not floats: 44100 frames take all 88200 values.
    sf_writef_float(file, samples.data(), 44100);
    return sf_close(file) == 0;
}

bool writePicture(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 48;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(64 * 48 * 3);
    // Steps over whole pixels and sets the red byte alone; the vector's zeros leave green and blue
    // at 0.
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;
    // A row stride of 0 means tightly packed rows, and libpng returns nonzero on success, the
    // reverse of sf_close.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tiny_show DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir / "data");
    Demo::DemoScript script;
    script.effects.push_back({1, ""});  // clear colour
    Demo::TimelineEvent clear;
    // Runs from -1 to 299 s, so time 0 lies well inside the event and not on its start.
    clear.start = -1.0f;
    clear.duration = 300.0f;
    clear.params[1] = 0.5f;
    clear.params[3] = 1.0f;
    script.events.push_back(clear);
    auto bytes = Demo::writeDemoFile(script);
    std::ofstream(dir / "demo.demo", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The picture is not tried when the tune fails.
    if (!writeTune(dir / "data" / "load.ogg") || !writePicture(dir / "data" / "loading.png")) {
        std::fprintf(stderr, "make_tiny_show: cannot write the data files\n");
        return 1;
    }
    return 0;
}
