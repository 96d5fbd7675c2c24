// lamina capture DIR: renders a show offscreen to PNG frames, a contact sheet and an MP4.
#include "capture/offscreen_capture.h"
#include "commands.h"
#include "shader_check.h"

#include <cstdio>
#include <memory>

namespace lamina {
namespace {

bool parseSize(const std::string& text, int& width, int& height) {
    char x = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) == 3 &&
           (x == 'x' || x == 'X') && width > 0 && height > 0 && width <= 8192 && height <= 8192;
}

// K/N with 1 <= K <= N.
bool parsePart(const std::string& text, int& part, int& count) {
    char slash = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &part, &slash, &count, &rest) == 3 &&
           slash == '/' && count >= 1 && part >= 1 && part <= count;
}

}  // namespace

void addCaptureCommand(CLI::App& lamina) {
    auto options = std::make_shared<CaptureOptions>();
    auto size = std::make_shared<std::string>("800x600");
    auto part = std::make_shared<std::string>("1/1");
    CLI::App* capture = lamina.add_subcommand(
        "capture", "Play a show offscreen on a stepping clock and write its frames, a contact "
                   "sheet and an MP4 with the soundtrack");
    capture->add_option("DIR", options->showDir, "Show folder holding demo.demo and data/")
        ->required();
    capture->add_option("--from", options->from, "Demo time of the first frame (default 0)");
    capture->add_option("--to", options->to, "Demo time to stop at (default 219)");
    capture->add_option("--fps", options->fps, "Frames per second (default 60)")
        ->check(CLI::Range(1, 1000));
    capture->add_option("--part", *part,
                        "Render only the K-th of N frame-aligned parts of the range, K/N; frames "
                        "keep their numbers in the whole capture (default 1/1)");
    capture->add_option("--size", *size, "Output frame size WxH; frames are drawn at 800x600 and scaled (default 800x600)");
    capture->add_option("-o,--output", options->videoPath, "MP4 video with the soundtrack");
    capture->add_option("--png-dir", options->pngDir, "Folder for frame-NNNNNN.png files");
    capture->add_option("--sheet", options->sheetPath, "Contact sheet PNG of evenly spaced frames");
    capture->add_option("--sheet-frames", options->sheetFrames, "Frames on the sheet (default 24)")
        ->check(CLI::Range(1, 400));
    capture->add_flag("!--no-progress", options->progress, "No progress bar");
    capture->add_flag("!--no-cache", options->useCache,
                      "Play every frame before the first even when the checkpoint cache holds one "
                      "before it (at 60 fps): frames equal to a capture from 0 byte for byte, "
                      "where a cached start gives the frames a seek gives; --part never uses "
                      "the cache");
    auto shaderLimits = std::make_shared<ShaderCheckLimits>();
    addShaderCheckOptions(*capture, *shaderLimits);
    capture->callback([options, size, part, shaderLimits] {
        if (!parsePart(*part, options->part, options->partCount)) {
            std::fprintf(stderr, "lamina capture: --part must be K/N with 1 <= K <= N, e.g. 2/4\n");
            throw CLI::RuntimeError(2);
        }
        if (!parseSize(*size, options->width, options->height)) {
            std::fprintf(stderr, "lamina capture: --size must be WxH, e.g. 800x600\n");
            throw CLI::RuntimeError(2);
        }
        if (options->videoPath.empty() && options->pngDir.empty() && options->sheetPath.empty())
            std::fprintf(stderr, "lamina capture: no output asked for (-o, --png-dir, --sheet); "
                                 "playing only\n");
        installShaderCheck(*shaderLimits);
        CaptureResult result = runCapture(*options);
        if (!result.cacheMessage.empty())
            std::fprintf(stderr, "lamina capture: %s\n", result.cacheMessage.c_str());
        if (result.startedAfter >= 0)
            std::fprintf(stderr, "lamina capture: started from the cached checkpoint at frame %lld\n",
                         static_cast<long long>(result.startedAfter));
        if (!result.ok) {
            std::fprintf(stderr, "lamina capture: %s\n", result.error.c_str());
            throw CLI::RuntimeError(1);
        }
        std::fprintf(stderr, "lamina capture: %ld frames in %.1f s (%.1f frames per second)\n",
                     result.frames, result.seconds,
                     result.seconds > 0 ? result.frames / result.seconds : 0.0);
        if (!options->videoPath.empty()) std::printf("%s\n", options->videoPath.c_str());
        if (!options->sheetPath.empty()) std::printf("%s\n", options->sheetPath.c_str());
        if (!options->pngDir.empty()) std::printf("%s\n", options->pngDir.c_str());
    });
}

}  // namespace lamina
