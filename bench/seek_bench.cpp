// Seeking in a whole show, measured: the time to reach a frame cold (from the loaded show) and
// backwards (from the checkpoints the first seek left), and a hash of each frame reached.
//
//   seek_bench SHOW_DIR [--through] [--ppm-dir D] T1 T2 ...
//   seek_bench SHOW_DIR --table [--warming S] [--random N] [--seed K]
//
// Times are demo seconds, taken to the nearest frame of the 60 fps grid. With --through the
// show is instead played frame by frame from the start, every frame drawn, as `lamina capture
// --fps 60` plays it, and the same frames are hashed: the two runs' hashes must agree. With
// --ppm-dir each hashed frame is also written as D/frame-N.ppm, to compare pixel by pixel.
//
// --table measures what lamina live's seeks cost, from the command to the frame drawn and
// finished, at fixed targets across every scene of the shipped show: cold (no checkpoint but
// the loaded show), warming (after S seconds of laying checkpoints ahead from the start, as
// a paused session does; default 5) and warm (checkpoints laid to the end). It also times
// warming the whole show from cold, in the slices live uses, and N random warm seeks (default
// 20, seeded with K), giving their median and worst.
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "base/random.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <cmath>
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

// The last frame of the show as lamina live holds it (its show_end.h, which this benchmark
// cannot link: it builds without the tools): the players' end, or the last event's end when
// that is later, at most an hour.
int64_t showEndFrame(Demo::ShowPlayer& player, const Demo::FramePlayback& playback) {
    double end = Demo::showEndTime;
    const Demo::System& system = player.system();
    for (int32_t i = 0; i < system.eventCount; ++i) {
        const Demo::TimelineEvent* e = system.events[i];
        const double last = e ? double(e->start) + double(e->duration) : 0.0;
        if (std::isfinite(last) && last > end) end = std::min(last, 3600.0);
    }
    return playback.frameNearest(static_cast<float>(end));
}

// Seconds from asking for frame n to having it drawn.
double timedSeek(Demo::FramePlayback& playback, int64_t n) {
    const auto start = std::chrono::steady_clock::now();
    playback.drawFrame(n);
    glFinish();
    return secondsSince(start);
}

// Back to the show as loaded, without a checkpoint.
void goCold(Demo::FramePlayback& playback) {
    playback.checkpoints().clear();
    playback.drawFrame(0);
}

// Lays checkpoints ahead in lamina live's slices until `until` or for `seconds`; the seconds
// it took.
double warmFor(Demo::FramePlayback& playback, int64_t until, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const auto slice = std::chrono::milliseconds(30);
    while (secondsSince(start) < seconds && !playback.warm(until, std::chrono::steady_clock::now() + slice)) {
    }
    return secondsSince(start);
}

int table(Demo::ShowPlayer& player, Demo::FramePlayback& playback, double warmingSeconds,
          int randomCount, unsigned seed) {
    // Targets in every scene of the shipped show, near their starts and ends, and between.
    const std::vector<double> targets = {10, 30, 43, 60, 79.9, 82, 95, 100, 109, 115,
                                         120, 131, 140, 150, 165, 174, 190, 210, 219};
    const int64_t end = showEndFrame(player, playback);
    std::printf("seconds from command to frame; warming: after %.0f s of laying checkpoints from the start\n",
                warmingSeconds);
    std::printf("%8s %9s %9s %9s\n", "target", "cold", "warming", "warm");
    std::vector<double> cold, warming;
    for (double t : targets) {
        goCold(playback);
        cold.push_back(timedSeek(playback, playback.frameNearest(static_cast<float>(t))));
        goCold(playback);
        warmFor(playback, end, warmingSeconds);
        warming.push_back(timedSeek(playback, playback.frameNearest(static_cast<float>(t))));
    }
    goCold(playback);
    const double warmedIn = warmFor(playback, end, 1e9);
    const size_t count = playback.checkpointCount();
    const double megabytes = double(playback.checkpoints().bytes()) / (1 << 20);
    for (size_t i = 0; i < targets.size(); ++i) {
        const double warm = timedSeek(playback, playback.frameNearest(static_cast<float>(targets[i])));
        std::printf("%8.1f %9.3f %9.3f %9.3f\n", targets[i], cold[i], warming[i], warm);
    }
    std::printf("warming the whole show (to %.1f s) from cold: %.1f s, %zu checkpoints, %.1f MB packed\n",
                playback.timeOf(end), warmedIn, count, megabytes);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> anywhere(0.0, playback.timeOf(end));
    std::vector<double> seeks;
    for (int i = 0; i < randomCount; ++i)
        seeks.push_back(timedSeek(playback, playback.frameNearest(static_cast<float>(anywhere(generator)))));
    if (!seeks.empty()) {
        std::sort(seeks.begin(), seeks.end());
        const double median = seeks.size() % 2 ? seeks[seeks.size() / 2]
                                                : (seeks[seeks.size() / 2 - 1] + seeks[seeks.size() / 2]) / 2;
        std::printf("warm, %d random targets (seed %u): median %.3f s, worst %.3f s\n", randomCount, seed,
                    median, seeks.back());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: seek_bench SHOW_DIR [--through] [--ppm-dir D] T1 T2 ...\n"
                             "       seek_bench SHOW_DIR --table [--warming S] [--random N] [--seed K]\n");
        return 2;
    }
    const std::string showDir = argv[1];
    bool through = false, tableMode = false;
    double warmingSeconds = 5.0;
    int randomCount = 20;
    unsigned seed = 1;
    std::vector<double> times;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--through") == 0) through = true;
        else if (std::strcmp(argv[i], "--table") == 0) tableMode = true;
        else if (std::strcmp(argv[i], "--ppm-dir") == 0 && i + 1 < argc) ppmDir = argv[++i];
        else if (std::strcmp(argv[i], "--warming") == 0 && i + 1 < argc) warmingSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) randomCount = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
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

    if (tableMode) return table(player, playback, warmingSeconds, randomCount, seed);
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
