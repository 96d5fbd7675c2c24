// Frame cost of the credits, bands and cloth scenes and of the tunnel at 800 x 600 on the
// offscreen context, with the show's data; optionally writes frames of each as PNG files.
//
//   scene_frame_bench --data DIR [--png-dir OUT] [--sync V] [benchmark flags]
//
// DIR holds the data/ folder (as `lamina assets DIR` writes it). Each measured frame is the
// player's clear plus one render, finished with glFinish. Load times (the full-size Julia
// surfaces) go to stderr.
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "scenes/all_effect_types.h"
#include "scenes/bands_scene.h"
#include "scenes/cloth_scene.h"
#include "scenes/credits_scene.h"
#include "scenes/tunnel_effect.h"
#include "script/effect_factory.h"
#include "script/system.h"
#include "shell/gl_window.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

bool writeFramePng(const std::string& path) {
    const int w = 800, h = 600;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // GL rows run bottom first.
    for (int y = h - 1; y >= 0; --y) png_write_row(png, pixels.data() + static_cast<size_t>(y) * w * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

void renderScene(Demo::Effect* effect, float t) {
    Demo::clearScreen();
    effect->render(nullptr, t, 1.0f / 60.0f, 0.0f, 60.0f);
}

// The scene's times for the picture files; the cloth is stepped at 60 frames a second up to
// each of its times because its simulation advances once per frame.
void writeFrames(const std::string& dir, const char* name, Demo::Effect* effect,
                 const std::vector<float>& times, bool stepped) {
    float next = 0.0f;
    for (float t : times) {
        if (stepped)
            for (; next < t; next += 1.0f / 60.0f) renderScene(effect, next);
        while (glGetError() != GL_NO_ERROR) {
        }
        renderScene(effect, t);
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
            std::fprintf(stderr, "%s at %.2f s: GL error 0x%04x\n", name, t, error);
        char file[256];
        std::snprintf(file, sizeof file, "%s/%s_%05.2f.png", dir.c_str(), name, t);
        if (!writeFramePng(file)) std::fprintf(stderr, "cannot write %s\n", file);
        else std::fprintf(stderr, "wrote %s\n", file);
    }
}

void frameLoop(benchmark::State& state, Demo::Effect* effect, float from) {
    float t = from;
    for (auto _ : state) {
        renderScene(effect, t);
        glFinish();
        t += 1.0f / 60.0f;
        if (t > from + 10.0f) t = from;
    }
}

template <class Make>
std::unique_ptr<Demo::Effect> timedInit(const char* name, Demo::System* system, Make make) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Demo::Effect> effect(make());
    effect->system = system;
    effect->init("");
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s: init %.3f s\n", name, seconds);
    return effect;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir, pngDir;
    float sync = 0.0f;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) dataDir = argv[++i];
        else if (!std::strcmp(argv[i], "--png-dir") && i + 1 < argc) pngDir = argv[++i];
        else if (!std::strcmp(argv[i], "--sync") && i + 1 < argc) sync = std::stof(argv[++i]);
        else rest.push_back(argv[i]);
    }
    if (dataDir.empty()) {
        std::fprintf(stderr, "usage: %s --data DIR [--png-dir OUT] [--sync V] [benchmark flags]\n",
                     argv[0]);
        return 2;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (!pngDir.empty()) pngDir = std::filesystem::absolute(pngDir).string();

    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::setMessageSink(platform::MessageSink::Stderr);
    Demo::System system(nullptr, false, 800, 600, 32, false);
    if (!system.hasContext()) return 1;
    QORA_VerifyExtension("GL_ARB_multitexture");
    std::filesystem::current_path(dataDir);
    for (int c = 0; c < 2; ++c) system.syncChannels[c] = sync;

    Demo::registerAllEffectTypes();
    auto credits = timedInit("credits (67)", &system, [] { return Demo::createEffect(67); });
    auto bands = timedInit("bands (63)", &system, [] { return Demo::createEffect(63); });
    auto cloth = timedInit("cloth (66)", &system, [] { return Demo::createEffect(66); });
    std::fprintf(stderr, "surface triangles: credits %d, bands %d\n",
                 static_cast<Demo::CreditsScene*>(credits.get())->surfaceTriangles,
                 static_cast<Demo::BandsScene*>(bands.get())->surfaceTriangles);
    Demo::Effect* tunnel = static_cast<Demo::ClothScene*>(cloth.get())->tunnel.get();

    if (!pngDir.empty()) {
        std::filesystem::create_directories(pngDir);
        writeFrames(pngDir, "credits", credits.get(), {1.0f, 4.5f, 9.0f, 14.0f, 20.0f}, false);
        writeFrames(pngDir, "bands", bands.get(), {3.0f, 8.0f, 10.0f, 16.0f, 23.0f}, false);
        writeFrames(pngDir, "tunnel", tunnel, {0.5f, 2.0f, 10.0f, 16.0f}, false);
        writeFrames(pngDir, "cloth", cloth.get(), {3.0f, 7.5f, 9.0f, 12.0f, 14.0f, 16.0f, 20.0f},
                    true);
    }

    benchmark::RegisterBenchmark("creditsFrame", frameLoop, credits.get(), 0.0f)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bandsFrame", frameLoop, bands.get(), 0.0f)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tunnelFrame", frameLoop, tunnel, 0.0f)
        ->Unit(benchmark::kMillisecond);
    // The cloth from where it starts to move: three blended passes over the tunnel.
    benchmark::RegisterBenchmark("clothFrame", frameLoop, cloth.get(), 7.3f)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
