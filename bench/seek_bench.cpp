// Seeking in a whole show, measured: the time to reach a frame cold (from the loaded show) and
// backwards (from the checkpoints the first seek left), and a hash of each frame reached.
//
//   seek_bench SHOW_DIR [--through] [--ppm-dir D] T1 T2 ...
//
// Times are demo seconds, taken to the nearest frame of the 60 fps grid. With --through the
// show is instead played frame by frame from the start, every frame drawn, as `lamina capture
// --fps 60` plays it, and the same frames are hashed: the two runs' hashes must agree. With
// --ppm-dir each hashed frame is also written as D/frame-N.ppm, to compare pixel by pixel.
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "base/random.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string ppmDir;  // --ppm-dir: each hashed frame is also written there

uint64_t frameHash(int64_t frame) {
    std::vector<uint8_t> pixels(size_t(Demo::showWidth) * Demo::showHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Demo::showWidth, Demo::showHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (!ppmDir.empty()) {
        const std::string path = ppmDir + "/frame-" + std::to_string(frame) + ".ppm";
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P6 %d %d 255\n", Demo::showWidth, Demo::showHeight);
            for (int y = Demo::showHeight - 1; y >= 0; --y)
                std::fwrite(pixels.data() + size_t(y) * Demo::showWidth * 3, 1, size_t(Demo::showWidth) * 3, f);
            std::fclose(f);
        }
    }
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (uint8_t b : pixels) h = (h ^ b) * 1099511628211ull;
    return h;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: seek_bench SHOW_DIR [--through] [--ppm-dir D] T1 T2 ...\n");
        return 2;
    }
    const std::string showDir = argv[1];
    bool through = false;
    std::vector<double> times;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--through") == 0) through = true;
        else if (std::strcmp(argv[i], "--ppm-dir") == 0 && i + 1 < argc) ppmDir = argv[++i];
        else times.push_back(std::atof(argv[i]));
    }

    platform::setMessageSink(platform::MessageSink::Stderr);
    platform::useSteppingClock(Demo::FramePlayback::liveFramesPerSecond);
    platform::selectAudioMode(platform::AudioMode::Offline);
    Demo::setRandomState(1);
    Demo::PlayerOptions options;
    options.offscreen = true;
    Demo::ShowPlayer player(options);
    if (!player.hasContext() || player.loadShow(showDir) != Demo::LoadResult::Loaded) {
        std::fprintf(stderr, "seek_bench: cannot load %s\n", showDir.c_str());
        return 1;
    }
    Demo::FramePlayback playback(player);
    playback.restart();

    if (through) {
        std::vector<int64_t> frames;
        for (double t : times) frames.push_back(playback.frameNearest(static_cast<float>(t)));
        const int64_t last = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        const auto start = std::chrono::steady_clock::now();
        for (int64_t n = 0; n <= last; ++n) {
            playback.drawFrame(n);
            for (size_t k = 0; k < frames.size(); ++k)
                if (frames[k] == n)
                    std::printf("frame %lld t=%.4f hash %016llx\n", static_cast<long long>(n),
                                times[k], static_cast<unsigned long long>(frameHash(n)));
        }
        std::fprintf(stderr, "played %lld frames in %.2f s\n", static_cast<long long>(last + 1),
                     secondsSince(start));
    } else {
        for (double t : times) {
            const int64_t n = playback.frameNearest(static_cast<float>(t));
            const auto start = std::chrono::steady_clock::now();
            playback.drawFrame(n);
            glFinish();
            const double took = secondsSince(start);
            const auto& reach = playback.lastReach();
            std::printf("frame %lld t=%.4f hash %016llx\n", static_cast<long long>(n), t,
                        static_cast<unsigned long long>(frameHash(n)));
            std::fprintf(stderr,
                         "seek to %.3f s (frame %lld) from frame %lld: %.3f s, %lld advanced, "
                         "%lld drawn unseen, %zu checkpoints\n",
                         t, static_cast<long long>(n), static_cast<long long>(reach.fromFrame), took,
                         static_cast<long long>(reach.advanced),
                         static_cast<long long>(reach.drawnUnseen), playback.checkpointCount());
        }
    }
    return 0;
}
