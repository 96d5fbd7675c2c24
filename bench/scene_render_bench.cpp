// Frame time of the fur sphere, ripple pool and slime paint scenes at 800 x 600 on an
// offscreen GL context (Mesa llvmpipe in CI), each frame finished with glFinish.
//
//   scene_render_bench --data=DIR [benchmark flags]   DIR holds the show's data/ folder
//   scene_render_bench --data=DIR --frames=OUT        writes PNG frames of each scene to OUT
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "scenes/fur_sphere_scene.h"
#include "scenes/ripple_pool_scene.h"
#include "scenes/slime_paint_scene.h"
#include "script/system.h"
#include "shell/gl_window.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float frameStep = 1.0f / 60.0f;

Demo::System* demoSystem = nullptr;

template <class Scene>
std::unique_ptr<Scene> makeScene() {
    auto scene = std::make_unique<Scene>();
    scene->system = demoSystem;
    scene->init("");
    return scene;
}

void frame(Demo::Effect& scene, float t, float duration) {
    float params[100] = {};
    Demo::clearScreen();
    scene.update(params, t, frameStep, 0.0f, duration);
    scene.render(params, t, frameStep, 0.0f, duration);
    glFinish();
}

// One frame per iteration, the clock advancing 1/60 s from `start`.
template <class Scene>
void sceneFrames(benchmark::State& state, float start, float duration) {
    auto scene = makeScene<Scene>();
    float t = start;
    for (auto _ : state) {
        frame(*scene, t, duration);
        t += frameStep;
    }
}

void BM_FurSphere(benchmark::State& state) { sceneFrames<Demo::FurSphereScene>(state, 3.0f, 29.0f); }
void BM_RipplePool(benchmark::State& state) { sceneFrames<Demo::RipplePoolScene>(state, 10.0f, 40.0f); }
void BM_RipplePoolStirred(benchmark::State& state) {
    sceneFrames<Demo::RipplePoolScene>(state, 31.0f, 40.0f);
}
void BM_SlimePaint(benchmark::State& state) { sceneFrames<Demo::SlimePaintScene>(state, 5.0f, 30.0f); }
BENCHMARK(BM_FurSphere)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipplePool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RipplePoolStirred)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlimePaint)->Unit(benchmark::kMillisecond)->UseRealTime();

bool writeFrame(const std::string& path) {
    const int w = 800, h = 600;
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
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
    for (int y = h - 1; y >= 0; --y) png_write_row(png, pixels.data() + size_t(y) * w * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// Plays a scene from 0 at 60 frames per second and keeps the frames at the given times.
template <class Scene>
void writeFrames(const std::string& dir, const char* name, float duration,
                 std::vector<float> times) {
    auto scene = makeScene<Scene>();
    size_t next = 0;
    for (int n = 1; next < times.size(); ++n) {
        const float t = n * frameStep;
        frame(*scene, t, duration);
        if (t + 0.5f * frameStep >= times[next]) {
            char file[256];
            std::snprintf(file, sizeof file, "%s/%s_%05.2f.png", dir.c_str(), name, times[next]);
            if (!writeFrame(file)) std::fprintf(stderr, "cannot write %s\n", file);
            std::fprintf(stderr, "%s\n", file);
            ++next;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = ".", frames;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0)
            data = argv[i] + 7;
        else if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = argv[i] + 9;
        else
            rest.push_back(argv[i]);
    }
    if (!frames.empty()) frames = std::filesystem::absolute(frames).string();
    std::filesystem::current_path(data);

    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::setMessageSink(platform::MessageSink::Stderr);
    Demo::System system(nullptr, false, 800, 600, 32, false);
    if (!system.hasContext()) return 1;
    QORA_VerifyExtension("GL_ARB_multitexture");
    demoSystem = &system;

    if (!frames.empty()) {
        writeFrames<Demo::FurSphereScene>(frames, "fur", 29.0f, {0.5f, 4.0f, 9.0f, 14.0f, 15.0f, 24.0f});
        writeFrames<Demo::SlimePaintScene>(frames, "slime", 30.0f, {0.5f, 3.0f, 8.0f, 15.0f, 25.0f});
        writeFrames<Demo::RipplePoolScene>(frames, "pool", 40.0f, {1.0f, 5.0f, 12.0f, 25.0f, 29.5f, 32.0f, 38.5f});
        return 0;
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
