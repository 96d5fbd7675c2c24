// Frame cost of every scene at 800 x 600 on the offscreen context, with the show's data.
//
//   scene_frame_bench --data DIR [--sync V] [benchmark flags]
//
// DIR holds the data/ folder (as `lamina assets DIR` writes it). Each measured frame is the
// player's clear, the scene's update and render, finished with glFinish; the scene's clock
// advances 1/60 s per frame as in the player. Init times, the wait for the Julia surfaces
// (which build on worker threads from init on) and their triangle counts go to stderr. To
// look at the scenes, capture the show: `lamina capture build/show --png-dir D`.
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

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float frameStep = 1.0f / 60.0f;

// Plays the scene from `from` to `from + 10` s and round again, one frame per iteration.
void frameLoop(benchmark::State& state, Demo::Effect* scene, float from, float duration) {
    float params[100] = {};
    float t = from;
    for (auto _ : state) {
        Demo::clearScreen();
        scene->update(params, t, frameStep, 0.0f, duration);
        scene->render(params, t, frameStep, 0.0f, duration);
        glFinish();
        t += frameStep;
        if (t > from + 10.0f) t = from;
    }
}

std::unique_ptr<Demo::Effect> timedInit(const char* name, Demo::System* system, int id) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
    effect->system = system;
    effect->init("");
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
    };
    for (const auto& run : runs)
        benchmark::RegisterBenchmark(run.name, frameLoop, run.scene, run.from, run.duration)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
