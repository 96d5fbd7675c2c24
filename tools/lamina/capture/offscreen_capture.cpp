#include "capture/offscreen_capture.h"

#include "atomic_output.h"
#include "base/file_problem.h"
#include "base/file_reader.h"
#include "cache/cache_folder.h"
#include "cache/cache_key.h"
#include "cache/checkpoint_cache.h"
#include "capture/frame_images.h"
#include "capture/frame_pipeline.h"
#include "capture/pixel_reader.h"
#include "capture/progress_bar.h"
#include "capture/video_writer.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "base/random.h"
#include "player/frame_clock.h"
#include "player/frame_playback.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "shell/gl_window.h"
#include "show_end.h"

#include <xxhash.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace lamina {
namespace {

// Frames are drawn at the show's own size and scaled to the output size.
constexpr int renderWidth = Demo::showWidth;
constexpr int renderHeight = Demo::showHeight;

// Everything the present hook needs; the hook runs inside System::play for every frame. The
// GL thread draws, starts each frame's read and renders its sound; the pipeline's worker
// scales and writes the frames while the next ones draw.
struct FrameSink {
    const CaptureOptions* options = nullptr;
    Demo::FramePlayback* playback = nullptr;
    long firstIndex = 0;            // the first frame's number in the whole capture
    long expectedFrames = 1;
    long frame = 0;                 // frames drawn
    SwsContext* scaler = nullptr;   // null when the two sizes agree; used by the worker only
    FrameFit fit;                   // where the scaler puts the frame in the output
    std::vector<uint8_t> scaled;    // the frame at the output size, when scaled; worker only
    std::vector<int16_t> pcm;
    VideoWriter* video = nullptr;
    ContactSheet* sheet = nullptr;
    std::vector<long> sheetFrames;  // ascending numbers, from this run's first, on the sheet
    size_t nextSheetFrame = 0;      // worker only
    std::vector<float> sheetTimes;  // the labels' times; worker only
    ProgressBar* progress = nullptr;
    PixelReader* reader = nullptr;
    FramePipeline* pipeline = nullptr;
    std::vector<float> pendingSamples;  // the sound of the frame whose read is outstanding
    float pendingTime = 0.0f;           // the demo time of that frame
    std::string error;              // a failure of the GL thread's own

    // Audio frames [first, last) of the clock's 44100 Hz grid that belong to grid frame k.
    int64_t audioFrameAt(int64_t k) const {
        return k * platform::audioSampleRate / options->fps;
    }

    // Takes the outstanding read's pixels into a frame for the worker.
    void collectPending() {
        if (!reader->pending()) return;
        CapturedFrame out = pipeline->recycled();
        out.index = firstIndex + frame - 1;
        out.time = pendingTime;
        out.pixels.resize(static_cast<size_t>(renderWidth) * renderHeight * 3);
        if (!reader->collect(out.pixels.data())) {
            error = "cannot read frame " + std::to_string(out.index) + " back from GL";
            return;
        }
        out.samples.swap(pendingSamples);
        pipeline->submit(std::move(out));
    }

    void present() {
        // The previous frame's read had this frame's drawing to complete in.
        if (error.empty()) collectPending();
        reader->start();
        pendingTime = playback->timeOf(playback->frame());
        pendingSamples.clear();
        if (video) {
            const int64_t k = playback->frame();
            const int64_t first = audioFrameAt(k);
            const int64_t count = audioFrameAt(k + 1) - first;
            pcm.resize(static_cast<size_t>(count) * 2);
            pendingSamples.resize(pcm.size());
            platform::renderAudio(first, count, pcm.data());
            for (size_t i = 0; i < pcm.size(); ++i)
                pendingSamples[i] = static_cast<float>(pcm[i]) / 32768.0f;
        }
        ++frame;
        if (progress) progress->update(std::min(frame, expectedFrames));
        // A failed output ends the capture: the player stops on Escape.
        if (!error.empty() || !pipeline->error().empty()) platform::setEscapeHeld(true);
    }

    // Worker: everything that goes out for one frame.
    std::string write(const CapturedFrame& captured) {
        const int w = options->width, h = options->height;
        const uint8_t* pixels = captured.pixels.data();
        if (scaler) {
            // Zeroed once: the bars around a fitted frame stay black, as the scaler writes
            // only inside it.
            scaled.resize(static_cast<size_t>(w) * h * 3);
            const uint8_t* source[1] = {captured.pixels.data()};
            const int sourceStride[1] = {renderWidth * 3};
            uint8_t* target[1] = {scaled.data() + (static_cast<size_t>(fit.y) * w + fit.x) * 3};
            const int targetStride[1] = {w * 3};
            sws_scale(scaler, source, sourceStride, 0, renderHeight, target, targetStride);
            pixels = scaled.data();
        }
        if (!options->pngDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06ld.png", captured.index);
            const std::string path = (fs::path(options->pngDir) / name).string();
            std::string error;
            if (!writePngFrame(path, pixels, w, h, error)) return error;
        }
        if (video && (!video->writeFrame(pixels) ||
                      !video->writeAudio(captured.samples.data(),
                                         static_cast<int>(captured.samples.size() / 2))))
            return video->error();
        if (sheet && nextSheetFrame < sheetFrames.size() &&
            sheetFrames[nextSheetFrame] == captured.index - firstIndex) {
            char label[32];
            std::snprintf(label, sizeof label, "%.2f s", static_cast<double>(captured.time));
            sheet->add(pixels, w, h, label);
            sheetTimes.push_back(captured.time);
            ++nextSheetFrame;
        }
        return "";
    }
};

void presentHook(void* user) { static_cast<FrameSink*>(user)->present(); }

std::string absoluteOrEmpty(const std::string& path) {
    return path.empty() ? path : fs::absolute(path).string();
}

// Adds the cached checkpoint nearest before `first` to the playback, when the cache holds the
// show played on the live grid. The show is keyed by the demo file as the player read it.
// Returns a line to print, or "".
std::string loadCachedCheckpoint(const CaptureOptions& options, const std::string& showFolder,
                                 const std::set<std::string>& openedFiles,
                                 Demo::ShowPlayer& player, Demo::FramePlayback& playback,
                                 int64_t first) {
    CheckpointCache cache(options.cacheFolder.empty() ? userCacheFolder() : options.cacheFolder);
    if (cache.folder().empty()) return "";
    std::vector<uint8_t> bytes;
    constexpr size_t maxDemoFileBytes = size_t(256) << 20;  // the player's own limit
    const std::string demoFile = (fs::path(showFolder) / "demo.demo").string();
    if (Demo::readFileBytes(demoFile.c_str(), bytes, maxDemoFileBytes) != Demo::FileRead::Ok) return "";
    const Demo::DemoFileContents contents = Demo::readDemoFile(bytes.data(), bytes.size());
    RenderSetup setup;
    CacheKey key;
    std::string error;
    if (!liveRenderSetup(setup, error) || !showCacheKey(contents.script, showFolder, openedFiles, setup, key, error))
        return "no checkpoint cache: " + error;
    return cache.load(key, playback, player.system(), first).message;
}

// Why `path` cannot be written, or "": beyond what outputRefusal says, a file is started in
// its folder through the same door the output takes, and dropped, so that a folder the user
// may not write to is refused before anything is drawn. A FIFO or a device is not opened
// here: it is opened when the bytes are there, as a shell's > would wait for its reader.
std::string writeRefusal(const std::string& path) {
    std::string refusal = outputRefusal(path);
    if (!refusal.empty()) return refusal;
    struct stat found {};
    if (::stat(path.c_str(), &found) == 0 && (S_ISFIFO(found.st_mode) || S_ISCHR(found.st_mode)))
        return "";
    AtomicOutput probe(path);
    return probe.ok() ? "" : probe.error();
}

// Why the frame files cannot go into `folder`, made if missing, or "".
std::string frameFolderRefusal(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        return "cannot create " + folder + (ec ? " (" + ec.message() + ")" : std::string());
    return writeRefusal((fs::path(folder) / "frame-000000.png").string());
}

std::string seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", t);
    return text;
}

}  // namespace

const char* const knownVideoExtensions = ".mp4, .m4v, .mov or .mkv";

const char* videoContainer(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot == std::string::npos || dot == 0) return "mp4";
    const std::string extension = name.substr(dot + 1);
    const struct {
        const char* extension;
        const char* container;
    } known[] = {{"mp4", "mp4"}, {"m4v", "mp4"}, {"mov", "mov"}, {"mkv", "matroska"}};
    for (const auto& k : known)
        if (strcasecmp(extension.c_str(), k.extension) == 0) return k.container;
    return nullptr;
}

FrameFit fitFrame(int width, int height, bool stretch) {
    FrameFit fit{0, 0, std::max(1, width), std::max(1, height)};
    if (stretch) return fit;
    // The wider side decides: the frame fills the output's width when the output is
    // narrower than 4:3, its height otherwise.
    if (static_cast<int64_t>(width) * renderHeight < static_cast<int64_t>(height) * renderWidth)
        fit.height = std::max<int>(1, static_cast<int>(std::lround(static_cast<double>(width) * renderHeight / renderWidth)));
    else
        fit.width = std::max<int>(1, static_cast<int>(std::lround(static_cast<double>(height) * renderWidth / renderHeight)));
    fit.x = (std::max(1, width) - fit.width) / 2;
    fit.y = (std::max(1, height) - fit.height) / 2;
    return fit;
}

FrameSpan captureFrames(float from, float to, int fps, float timeOffset) {
    FrameSpan span;
    if (fps <= 0 || !(0.0f < to)) return span;
    const double first = std::ceil(static_cast<double>(from) * fps - 1e-3);
    span.first = first > 0.0 ? static_cast<int64_t>(std::min(first, 1e12)) : 0;
    int64_t last = span.first;
    while (Demo::steppedFrame(last, fps, timeOffset, 0.0f).time < to) ++last;
    span.count = last - span.first + 1;
    return span;
}

std::string partComment(const PartTag& t) {
    return "lamina frames from " + std::to_string(t.firstFrame) + " at " + std::to_string(t.fps) +
           " fps, part " + std::to_string(t.part) + " of " + std::to_string(t.partCount) +
           " of frames " + std::to_string(t.whole.first) + "+" + std::to_string(t.whole.count) +
           ", show " + t.show;
}

bool readPartComment(const std::string& comment, PartTag& tag) {
    long long first = 0, wholeFirst = 0, wholeCount = 0;
    int fps = 0, part = 0, partCount = 0, used = 0;
    char show[17] = {};
    if (std::sscanf(comment.c_str(),
                    "lamina frames from %lld at %d fps, part %d of %d of frames %lld+%lld, show %16[0-9a-f]%n",
                    &first, &fps, &part, &partCount, &wholeFirst, &wholeCount, show, &used) != 7 ||
        size_t(used) != comment.size() || std::strlen(show) != 16)
        return false;
    if (first < 0 || fps <= 0 || partCount < 1 || part < 1 || part > partCount || wholeFirst < 0 ||
        wholeCount < 1 || first < wholeFirst || first >= wholeFirst + wholeCount)
        return false;
    tag.firstFrame = first;
    tag.fps = fps;
    tag.part = part;
    tag.partCount = partCount;
    tag.whole.first = wholeFirst;
    tag.whole.count = wholeCount;
    tag.show = show;
    return true;
}

std::string showFingerprint(const std::string& showDir) {
    std::ifstream in(fs::path(showDir) / "demo.demo", std::ios::binary);
    if (!in) return "";
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    std::vector<char> chunk(size_t(1) << 16);
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0)
        XXH3_64bits_update(state, chunk.data(), size_t(in.gcount()));
    const bool read = in.eof();
    const XXH64_hash_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    if (!read) return "";
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

FrameSpan partOf(const FrameSpan& whole, int part, int partCount) {
    FrameSpan span;
    if (partCount < 1 || part < 1 || part > partCount) return span;
    const int64_t begin = whole.count * (part - 1) / partCount;
    const int64_t end = whole.count * part / partCount;
    span.first = whole.first + begin;
    span.count = end - begin;
    return span;
}

CaptureResult runCapture(const CaptureOptions& given) {
    CaptureResult result;
    CaptureOptions options = given;
    std::error_code ec;
    if (options.fps <= 0 || options.width <= 0 || options.height <= 0) {
        result.error = "frame rate and size must be positive";
        return result;
    }
    if (!(options.from >= 0.0f && options.from <= maxCaptureSeconds &&
          (!options.to || (*options.to >= 0.0f && *options.to <= maxCaptureSeconds)))) {
        result.error = "times must be from 0 to " + std::to_string(static_cast<long>(maxCaptureSeconds)) + " s";
        return result;
    }
    if (options.partCount < 1 || options.part < 1 || options.part > options.partCount) {
        result.error = "no part " + std::to_string(options.part) + " of " +
                       std::to_string(options.partCount);
        return result;
    }
    if (fs::is_regular_file(options.showDir, ec)) {
        // A script or a demo file given for its folder: name the folder to give instead.
        std::string parent = fs::path(options.showDir).parent_path().string();
        if (parent.empty()) parent = ".";
        result.error = options.showDir + " is a file, not a show folder: give the folder that holds "
                       "demo.demo and data/ (" + parent + ")";
        return result;
    }
    if (!fs::is_directory(options.showDir, ec)) {
        result.error = "no show folder " + options.showDir;
        return result;
    }
    if (!fs::is_regular_file(fs::path(options.showDir) / "demo.demo", ec)) {
        result.error = "no demo.demo in " + options.showDir;
        return result;
    }
    const std::string showFolder = fs::absolute(options.showDir).string();
    {
        // The range is checked against the show before anything is made or drawn.
        std::vector<uint8_t> bytes;
        constexpr size_t maxDemoFileBytes = size_t(256) << 20;  // the player's own limit
        const std::string demoFile = (fs::path(showFolder) / "demo.demo").string();
        // A file the player will not load has no end to check against; its load says why.
        double end = maxCaptureSeconds;
        if (Demo::readFileBytes(demoFile.c_str(), bytes, maxDemoFileBytes) == Demo::FileRead::Ok) {
            const Demo::DemoFileContents contents = Demo::readDemoFile(bytes.data(), bytes.size());
            if (contents.versionOk) end = showEndSeconds(contents.script);
        }
        // A thousandth of a second over the end counts as at it, as times typed to three
        // places may be a rounding above the floats the end is summed from.
        const double slack = 1e-3;
        if (options.to && *options.to > end + slack) {
            result.refused = true;
            result.error = "--to " + seconds(*options.to) + " is past the show's end (" + seconds(end) + " s)";
            return result;
        }
        if (options.from > end + slack) {
            result.refused = true;
            result.error = "--from " + seconds(options.from) + " is past the show's end (" + seconds(end) + " s)";
            return result;
        }
        if (!options.to) options.to = static_cast<float>(end);
        if (options.from > *options.to) {
            result.refused = true;
            result.error = "--from " + seconds(options.from) + " is after --to " + seconds(*options.to);
            return result;
        }
        result.to = *options.to;
    }
    options.videoPath = absoluteOrEmpty(options.videoPath);
    options.pngDir = absoluteOrEmpty(options.pngDir);
    options.sheetPath = absoluteOrEmpty(options.sheetPath);
    // Every output is tried before the show is loaded, so that one that cannot be written is
    // found at once, with the reason, and not after the frames.
    if (!options.videoPath.empty() && !videoContainer(options.videoPath)) {
        result.refused = true;
        result.error = options.videoPath + ": a video file ends in " + knownVideoExtensions +
                       " (or has no extension, for MP4)";
        return result;
    }
    if (!options.videoPath.empty() && (options.width % 2 != 0 || options.height % 2 != 0)) {
        result.refused = true;
        result.error = "an H.264 video needs an even width and height, not " +
                       std::to_string(options.width) + "x" + std::to_string(options.height);
        return result;
    }
    if (!options.videoPath.empty()) {
        result.error = outputRefusal(options.videoPath, "a video is written to a regular file, which its muxer seeks in");
        if (result.error.empty()) {
            AtomicOutput probe(options.videoPath);
            if (!probe.ok()) result.error = probe.error();
        }
        if (!result.error.empty()) return result;
    }
    if (!options.pngDir.empty()) {
        result.error = frameFolderRefusal(options.pngDir);
        if (!result.error.empty()) return result;
    }
    if (!options.sheetPath.empty()) {
        result.error = writeRefusal(options.sheetPath);
        if (!result.error.empty()) return result;
    }

    std::unique_ptr<VideoWriter> video;

    // Messages the player would show in a box are printed and the capture goes on; they and
    // the file problems are counted.
    platform::setMessageSink(platform::MessageSink::Recording, true);
    platform::clearRecordedMessages();
    long fileProblems = 0;
    Demo::setFileProblemObserver([](const std::string&, const std::string&, void* count) { ++*static_cast<long*>(count); },
                                 &fileProblems);
    struct ObserverOff {
        ~ObserverOff() { Demo::setFileProblemObserver(nullptr, nullptr); }
    } observerOff;
    auto problemsSoFar = [&fileProblems] {
        return fileProblems + static_cast<long>(platform::recordedMessages().size());
    };
    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::useSteppingClock(options.fps);  // one tick per frame
    platform::selectAudioMode(platform::AudioMode::Offline);

    FrameSink sink;
    std::unique_ptr<ContactSheet> sheet;
    std::unique_ptr<ProgressBar> progress;
    std::set<std::string> openedFiles;  // by the show's load: part of its cache key
    {
        // A fresh player process: the generator starts from its first state.
        Demo::setRandomState(1);
        Demo::PlayerOptions playerOptions;
        playerOptions.offscreen = true;
        Demo::ShowPlayer player(playerOptions);
        if (!player.hasContext()) result.error = "no offscreen GL context";
        if (result.error.empty() &&
            loadShowRecordingFiles(player, options.showDir, openedFiles) != Demo::LoadResult::Loaded)
            result.error = "demo.demo could not be loaded";
        result.problems = problemsSoFar();
        if (result.error.empty() && options.strict && result.problems > 0)
            result.error = "--strict: loading the show met " + std::to_string(result.problems) +
                           (result.problems == 1 ? " problem" : " problems") + " (named above); nothing drawn";
        const FrameSpan whole =
            captureFrames(options.from, *options.to, options.fps, player.system().timeOffset);
        const FrameSpan part = partOf(whole, options.part, options.partCount);
        if (result.error.empty() && part.count == 0 && whole.count > 0)
            result.error = "part " + std::to_string(options.part) + " of " +
                           std::to_string(options.partCount) + " has no frames: the capture has " +
                           std::to_string(whole.count);
        // Frames are played on the clock's grid from its tick 0 whatever the first frame, so
        // every frame sees the same past as in a capture from 0; without checkpoints, since a
        // capture only goes forwards.
        Demo::FramePlayback playback(player, options.fps, false);
        if (result.error.empty() && !options.videoPath.empty()) {
            video = std::make_unique<VideoWriter>();
            if (!video->open(options.videoPath, options.width, options.height, options.fps,
                             platform::audioSampleRate,
                             partComment({showFingerprint(showFolder), options.fps, whole,
                                          options.part, options.partCount, part.first})))
                result.error = video->error();
        }
        if (result.error.empty()) {
            sink.options = &options;
            sink.playback = &playback;
            sink.firstIndex = static_cast<long>(part.first - whole.first);
            sink.expectedFrames = std::max<long>(1, static_cast<long>(part.count));
            if (options.width != renderWidth || options.height != renderHeight) {
                sink.fit = fitFrame(options.width, options.height, options.stretch);
                sink.scaler = sws_getContext(renderWidth, renderHeight, AV_PIX_FMT_RGB24,
                                             sink.fit.width, sink.fit.height, AV_PIX_FMT_RGB24,
                                             SWS_AREA, nullptr, nullptr, nullptr);
            }
            sink.video = video.get();
            if (!options.sheetPath.empty()) {
                sheet = std::make_unique<ContactSheet>(6, 200);
                // The middle frame of each of `count` equal slices of the range: a show's
                // first and last frames are often its fade from and to black, which a sheet
                // of the whole show would otherwise spend two tiles on. With as many tiles as
                // frames, every frame.
                const long count = std::max<long>(1, std::min<long>(options.sheetFrames, sink.expectedFrames));
                for (long k = 0; k < count; ++k) {
                    const long frame = static_cast<long>((2 * k + 1) * sink.expectedFrames / (2 * count));
                    if (sink.sheetFrames.empty() || frame > sink.sheetFrames.back())
                        sink.sheetFrames.push_back(frame);
                }
                sink.sheet = sheet.get();
            }
            if (options.progress) {
                progress = std::make_unique<ProgressBar>("capture", sink.expectedFrames);
                sink.progress = progress.get();
            }
            PixelReader reader(renderWidth, renderHeight);
            // Sixteen frames (23 MB) may wait for the low-priority worker while drawing keeps
            // both cores busy; it catches up when drawing leaves time.
            FramePipeline pipeline([&sink](const CapturedFrame& f) { return sink.write(f); }, 16);
            sink.reader = &reader;
            sink.pipeline = &pipeline;
            platform::setPresentHook(presentHook, &sink);
            const auto started = std::chrono::steady_clock::now();
            playback.restart();
            // Parts are joined into one video: each is played from 0, as one capture plays its
            // frames, so they match it byte for byte (a cached start gives the frames a seek
            // gives, which differ in the fur sphere's hairs).
            if (options.useCache && options.partCount == 1 && part.first > 0 &&
                options.fps == Demo::FramePlayback::liveFramesPerSecond)
                result.cacheMessage = loadCachedCheckpoint(options, showFolder, openedFiles, player, playback, part.first);
            playback.playUpTo(part.first);
            result.startedAfter = playback.lastReach().fromFrame;
            for (int64_t k = part.first; k < part.first + part.count; ++k) {
                if (platform::isEscapeDown()) break;
                playback.drawFrame(k);
                // Presents the frame, and the present hook takes it.
                if (!Demo::pumpMessage()) break;
            }
            if (sink.error.empty()) sink.collectPending();  // the last frame drawn
            const std::string written = pipeline.finish();
            if (sink.error.empty()) sink.error = written;
            result.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            platform::setPresentHook(nullptr, nullptr);
            platform::setEscapeHeld(false);
            if (progress) progress->finish();
        }
    }
    sws_freeContext(sink.scaler);
    platform::closeAudio();
    result.problems = problemsSoFar();
    if (!result.error.empty()) return result;

    result.frames = sink.frame;
    result.sheetTimes = sink.sheetTimes;
    if (!sink.error.empty()) {
        result.error = sink.error;
        return result;
    }
    if (video && !video->close()) {
        result.error = video->error();
        return result;
    }
    if (sheet)
        for (size_t i = 0; i < sheet->size(); ++i) result.sheetLabels.push_back(sheet->label(i));
    if (sheet && sheet->size() > 0 && !sheet->write(options.sheetPath, result.error)) return result;
    result.ok = true;
    return result;
}

}  // namespace lamina
