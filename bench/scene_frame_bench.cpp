// Frame cost of every scene and of three full-screen GLSL passes at 800 x 600 on the
// offscreen context, with the show's data.
//
//   scene_frame_bench --data DIR [--sync V] [benchmark flags]
//
// DIR holds the data/ folder (as `lamina assets DIR` writes it). Each measured frame is the
// player's clear, the effect's update and render, finished with glFinish; the effect's clock
// advances 1/60 s per frame as in the player. One frame is drawn before the timed ones, so
// llvmpipe's shader variants are built outside them. Init times, the wait for the Julia
// surfaces (which build on worker threads from init on) and their triangle counts go to
// stderr. To look at the scenes, capture the show: `lamina capture build/show --png-dir D`.
//
// The passes are `shader` effects whose sources are written into a temporary folder: a
// Shadertoy mainImage colouring from uv and iTime, a Shadertoy pass reading its own previous
// frame (Channel0=self), and a Bonzomatic main reading texFFT (from the sync channels, which
// --sync sets).
//
// The counter new_per_frame is the number of operator new calls (any thread, llvmpipe's
// shader compiler included) per timed frame: above 0 means a frame allocates or compiles.
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/show_player.h"
#include "scenes/bands_scene.h"
#include "scenes/cloth_scene.h"
#include "scenes/credits_scene.h"
#include "scenes/tunnel_effect.h"
#include "script/effect_factory.h"
#include "shell/gl_window.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long long> newCalls{0};

}  // namespace

// Counted for new_per_frame. The aligned and nothrow forms of libstdc++ end here or in
// aligned_alloc, which free releases as well.
void* operator new(std::size_t size) {
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float frameStep = 1.0f / 60.0f;

namespace fs = std::filesystem;

// Shadertoy form: a hue that turns with time and with the distance from the centre, over a
// grey ramp across the picture.
const char* const colourCycleSource = R"(void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    float hue = fract(0.15 * iTime + length(uv - 0.5));
    vec3 rgb = clamp(abs(fract(hue + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    fragColor = vec4(mix(vec3(uv.x), rgb, 0.8), 1.0);
}
)";

// Shadertoy form with Channel0=self: the previous frame drawn a little smaller and darker,
// with a new spot on a Lissajous path.
const char* const feedbackSource = R"(void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec3 before = texture(iChannel0, (uv - 0.5) * 1.01 + 0.5).rgb;
    vec2 spot = 0.5 + 0.35 * vec2(sin(1.3 * iTime), sin(2.1 * iTime));
    float inside = smoothstep(0.06, 0.04, distance(uv, spot));
    fragColor = vec4(before * 0.97 + inside * vec3(1.0, 0.55, 0.2), 1.0);
}
)";

// Bonzomatic form: the spectrum as bars across the bottom, over a background that pulses.
const char* const fftBarsSource = R"(#version 410 core
uniform float fGlobalTime;
uniform vec2 v2Resolution;
uniform sampler1D texFFT;
layout(location = 0) out vec4 out_color;
void main() {
    vec2 uv = gl_FragCoord.xy / v2Resolution;
    float level = texture(texFFT, uv.x * uv.x * 0.5).r;
    float bar = step(uv.y, 0.05 + 4.0 * level);
    vec3 back = vec3(0.1, 0.05, 0.2) * (1.0 + sin(fGlobalTime));
    out_color = vec4(mix(back, vec3(uv.x, 0.6, 1.0 - uv.x), bar), 1.0);
}
)";

// Writes text to folder/name and returns the file's path.
std::string writeSource(const fs::path& folder, const char* name, const char* text) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Plays the effect from `from` to `from + 10` s and round again, one frame per iteration.
void frameLoop(benchmark::State& state, Demo::Effect* scene, float from, float duration) {
    float params[100] = {};
    float t = from;
    Demo::clearScreen();
    scene->update(params, t, frameStep, 0.0f, duration);
    scene->render(params, t, frameStep, 0.0f, duration);
    glFinish();
    const long long newCallsBefore = newCalls.load();
    for (auto _ : state) {
        Demo::clearScreen();
        scene->update(params, t, frameStep, 0.0f, duration);
        scene->render(params, t, frameStep, 0.0f, duration);
        glFinish();
        t += frameStep;
        if (t > from + 10.0f) t = from;
    }
    state.counters["new_per_frame"] = benchmark::Counter(
        double(newCalls.load() - newCallsBefore), benchmark::Counter::kAvgIterations);
}

std::unique_ptr<Demo::Effect> timedInit(const char* name, Demo::System* system, int id,
                                        const std::string& text = "") {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
    effect->system = system;
    effect->init(text.c_str());
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s (%d): init %.3f s\n", name, id, seconds);
    return effect;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    float sync = 0.0f;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) dataDir = argv[++i];
        else if (!std::strcmp(argv[i], "--sync") && i + 1 < argc) sync = std::stof(argv[++i]);
        else rest.push_back(argv[i]);
    }
    if (dataDir.empty()) {
        std::fprintf(stderr, "usage: %s --data DIR [--sync V] [benchmark flags]\n", argv[0]);
        return 2;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    platform::setMessageSink(platform::MessageSink::Stderr);
    Demo::PlayerOptions options;
    options.offscreen = true;
    Demo::ShowPlayer player(options);
    if (!player.hasContext()) return 1;
    Demo::System& system = player.system();
    std::filesystem::current_path(dataDir);
    // The low bands that the scenes read, held at one level.
    for (int c = 0; c < 4; ++c) system.syncChannels[c] = sync;

    auto fur = timedInit("fur sphere", &system, 64);
    auto pool = timedInit("ripple pool", &system, 62);
    auto slime = timedInit("slime paint", &system, 65);
    auto cloth = timedInit("cloth", &system, 66);
    auto bands = timedInit("bands", &system, 63);
    auto credits = timedInit("credits", &system, 67);
    // The surfaces build on workers from init on; this waits for them and uploads them.
    const auto waitStart = std::chrono::steady_clock::now();
    static_cast<Demo::CreditsScene*>(credits.get())->fractal.finishBuild();
    static_cast<Demo::BandsScene*>(bands.get())->fractal.finishBuild();
    std::fprintf(stderr, "surfaces ready %.3f s after the last init\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count());
    std::fprintf(stderr, "surface triangles: credits %d, bands %d\n",
                 static_cast<Demo::CreditsScene*>(credits.get())->fractal.triangles,
                 static_cast<Demo::BandsScene*>(bands.get())->fractal.triangles);
    Demo::Effect* tunnel = static_cast<Demo::ClothScene*>(cloth.get())->tunnel.get();

    std::string folderName = (fs::temp_directory_path() / "lamina-frame-bench-XXXXXX").string();
    if (!mkdtemp(folderName.data())) {
        std::perror("scene_frame_bench: mkdtemp");
        return 1;
    }
    const fs::path sources = folderName;
    auto colourCycle = timedInit(
        "shadertoy pass", &system, 69,
        "Fragment=" + writeSource(sources, "colour_cycle.frag", colourCycleSource) + "\r\n");
    auto feedback = timedInit("feedback pass", &system, 69,
                              "Fragment=" + writeSource(sources, "feedback.frag", feedbackSource) +
                                  "\r\nChannel0=self\r\n");
    auto fftBars = timedInit(
        "bonzomatic pass", &system, 69,
        "Fragment=" + writeSource(sources, "fft_bars.frag", fftBarsSource) + "\r\n");
    std::error_code ignored;
    fs::remove_all(sources, ignored);
    for (const Demo::Effect* pass : {colourCycle.get(), feedback.get(), fftBars.get()})
        if (pass->failedToBuild()) return 1;  // its problems are on stderr

    const struct {
        const char* name;
        Demo::Effect* scene;
        float from, duration;
    } runs[] = {
        {"furSphereFrame", fur.get(), 3.0f, 29.0f},
        {"ripplePoolFrame", pool.get(), 10.0f, 40.0f},
        {"ripplePoolStirredFrame", pool.get(), 31.0f, 40.0f},
        {"slimePaintFrame", slime.get(), 5.0f, 30.0f},
        // From where the cloth starts to move: three blended passes over the tunnel.
        {"clothFrame", cloth.get(), 7.3f, 22.0f},
        {"tunnelFrame", tunnel, 0.0f, 22.0f},
        {"bandsFrame", bands.get(), 0.0f, 30.0f},
        {"creditsFrame", credits.get(), 0.0f, 30.0f},
        {"shadertoyPassFrame", colourCycle.get(), 0.0f, 30.0f},
        {"feedbackPassFrame", feedback.get(), 0.0f, 30.0f},
        {"bonzomaticFftPassFrame", fftBars.get(), 0.0f, 30.0f},
    };
    for (const auto& run : runs)
        benchmark::RegisterBenchmark(run.name, frameLoop, run.scene, run.from, run.duration)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
