// lamina capture DIR: renders a show offscreen to PNG frames, a contact sheet and an MP4.
#include "capture/offscreen_capture.h"
#include "atomic_output.h"
#include "number_text.h"
#include "commands.h"
#include "shader_check.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace lamina {
namespace {

// A whole number of plain digits that fits an int: no sign, space, hex or exponent, so
// that sscanf's wrap-around of a long number (4294967297 read as 1) cannot slip through.
bool wholeNumber(const std::string& text, int& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return status == std::errc() && end == text.data() + text.size();
}

// Two whole numbers around one separator, "800x600" or "2/4".
bool numberPair(const std::string& text, const char* separators, int& first, int& second) {
    const size_t at = text.find_first_of(separators);
    return at != std::string::npos && wholeNumber(text.substr(0, at), first) &&
           wholeNumber(text.substr(at + 1), second);
}

// WxH, each from 1 to maxFrameSide.
constexpr int maxFrameSide = 8192;
bool parseSize(const std::string& text, int& width, int& height) {
    return numberPair(text, "xX", width, height) && width > 0 && height > 0 &&
           width <= maxFrameSide && height <= maxFrameSide;
}

// K/N with 1 <= K <= N <= maxParts.
constexpr int maxParts = 10000;
bool parsePart(const std::string& text, int& part, int& count) {
    return numberPair(text, "/", part, count) && count >= 1 && count <= maxParts && part >= 1 &&
           part <= count;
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
    capture->add_option("--from", options->from, "Demo time of the first frame, up to the show's end (default 0)")
        ->check(finiteRange(0.0, maxCaptureSeconds));
    capture->add_option("--to", options->to,
                        "Demo time to stop at, up to the show's end (default: the end of its last event)")
        ->check(finiteRange(0.0, maxCaptureSeconds));
    capture->add_option("--fps", options->fps, "Frames per second (default 60)")
        ->check(CLI::Range(1, 1000));
    capture->add_option("--part", *part,
                        "Render only the K-th of N frame-aligned parts of the range, K/N; frames "
                        "keep their numbers in the whole capture (default 1/1)");
    capture->add_option("--size", *size,
                        "Output frame size WxH; frames are drawn at 800x600 and scaled, keeping "
                        "their shape between black bars (default 800x600)");
    capture->add_flag("--stretch", options->stretch, "Scale frames to the whole --size whatever its shape");
    capture->add_option("-o,--output", options->videoPath,
                        std::string("Video with the soundtrack: a name ending in ") + knownVideoExtensions +
                            ", or without an extension for MP4");
    capture->add_option("--png-dir", options->pngDir, "Folder for frame-NNNNNN.png files");
    capture->add_option("--sheet", options->sheetPath, "Contact sheet PNG of evenly spaced frames: the middle frame of each of "
                        "--sheet-frames equal slices of the range");
    capture->add_option("--sheet-frames", options->sheetFrames, "Frames on the sheet (default 24)")
        ->check(CLI::Range(1, 400));
    capture->add_flag("!--no-progress", options->progress, "No progress bar");
    capture->add_flag("!--no-cache", options->useCache,
                      "Play every frame before the first even when the checkpoint cache holds one "
                      "before it (at 60 fps): frames equal to a capture from 0 byte for byte, "
                      "where a cached start gives the frames a seek gives; --part never uses "
                      "the cache");
    capture->add_flag("--strict", options->strict,
                      "Draw nothing and exit 1 when any file or shader of the show failed to "
                      "load (every problem is named on stderr)");
    auto shaderLimits = std::make_shared<ShaderCheckLimits>();
    addShaderCheckOptions(*capture, *shaderLimits);
    capture->callback([options, size, part, shaderLimits] {
        // Ctrl-C ends the progress line and says why the capture stopped.
        setInterruptNote("lamina capture: interrupted\n");
        if (!parsePart(*part, options->part, options->partCount)) {
            std::fprintf(stderr, "lamina capture: --part must be K/N with 1 <= K <= N <= %d, e.g. 2/4\n",
                         maxParts);
            throw CLI::RuntimeError(2);
        }
        if (!parseSize(*size, options->width, options->height)) {
            std::fprintf(stderr, "lamina capture: --size must be WxH with each from 1 to %d, e.g. 800x600\n",
                         maxFrameSide);
            throw CLI::RuntimeError(2);
        }
        // H.264 keeps its colour at half the resolution in each direction (4:2:0), which x264
        // takes only for even sides: refused here, before anything is drawn.
        if (!options->videoPath.empty() && (options->width % 2 != 0 || options->height % 2 != 0)) {
            std::fprintf(stderr,
                         "lamina capture: --size %dx%d: an H.264 video (-o) needs an even width and height, "
                         "e.g. %dx%d\n",
                         options->width, options->height, options->width + options->width % 2,
                         options->height + options->height % 2);
            throw CLI::RuntimeError(2);
        }
        if (!options->videoPath.empty() && !videoContainer(options->videoPath)) {
            std::fprintf(stderr, "lamina capture: -o %s: a video file ends in %s (or has no extension, for MP4)\n",
                         options->videoPath.c_str(), knownVideoExtensions);
            throw CLI::RuntimeError(2);
        }
        // --from equal to --to is the one frame at that time.
        if (options->to && options->from > *options->to) {
            std::fprintf(stderr, "lamina capture: --from %g is after --to %g\n",
                         static_cast<double>(options->from), static_cast<double>(*options->to));
            throw CLI::RuntimeError(2);
        }
        // The note is for a show that will play; a folder that is not one gets its error alone.
        std::error_code ec;
        if (options->videoPath.empty() && options->pngDir.empty() && options->sheetPath.empty() &&
            std::filesystem::is_regular_file(std::filesystem::path(options->showDir) / "demo.demo", ec))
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
            throw CLI::RuntimeError(result.refused ? 2 : 1);
        }
        // The last line counts the problems, so a script can tell a clean run from one that
        // drew around a missing picture or a shader that did not build.
        const std::string problems =
            result.problems == 0 ? "no problems" : counted(result.problems, "problem") + " (named above)";
        std::fprintf(stderr, "lamina capture: %s in %.1f s (%.1f frames per second), %s\n",
                     counted(result.frames, "frame").c_str(), result.seconds,
                     result.seconds > 0 ? result.frames / result.seconds : 0.0, problems.c_str());
        if (!options->videoPath.empty()) std::printf("%s\n", options->videoPath.c_str());
        if (!options->sheetPath.empty()) std::printf("%s\n", options->sheetPath.c_str());
        if (!options->pngDir.empty()) std::printf("%s\n", options->pngDir.c_str());
    });
}

}  // namespace lamina
