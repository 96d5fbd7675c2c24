// Plays a show offscreen on a stepping clock and hands every frame to the outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lamina {

// The latest demo time a capture takes (from or to): about eleven days, 60 million frames at
// 60 fps, which a frame count and the stepping clock hold with room to spare.
constexpr double maxCaptureSeconds = 1e6;

struct CaptureOptions {
    std::string showDir;     // holds demo.demo; becomes the working directory
    float from = 0.0f;       // demo time of the first frame (plus the file's time offset)
    // play's end time; none: the end of the show's last event (show_end.h). A time past
    // that end is refused, as is a first frame past it.
    std::optional<float> to;
    int fps = 60;
    int part = 1;            // renders the part-th (from 1) of partCount frame-aligned ranges
    int partCount = 1;
    int width = 800;         // output size; frames are drawn at 800 x 600 and scaled to it,
    int height = 600;        // keeping their shape between black bars unless stretched
    bool stretch = false;    // scale to the whole output size whatever its shape
    std::string videoPath;   // MP4 with the soundtrack; empty for none
    std::string pngDir;      // frame-NNNNNN.png per frame; empty for none
    std::string sheetPath;   // contact sheet; empty for none
    int sheetFrames = 24;
    bool progress = true;    // progress bar on stderr
    // At 60 fps, a capture whose first frame is not frame 0 starts from the latest checkpoint
    // before it that the checkpoint cache holds for the show, when it holds one; the frames
    // are the same either way.
    bool useCache = true;
    std::string cacheFolder; // empty: the user's (cache/cache_folder.h)
    // Refuse to draw when loading the show met any problem (a file that could not be used, a
    // shader that did not build, a message box): each is on stderr as it happens.
    bool strict = false;
};

struct CaptureResult {
    bool ok = false;
    std::string error;       // why no output could be produced
    bool refused = false;    // the options do not fit the show (a usage error): nothing drawn
    float to = 0.0f;         // the end time used
    long frames = 0;
    double seconds = 0.0;    // wall-clock time of the playback
    int64_t startedAfter = -1;  // the cached checkpoint's grid frame it played on from; -1: none
    std::string cacheMessage;   // one line about the cache to print (an entry ignored), or ""
    // The problem lines the run wrote (file problems and message boxes), loading included.
    long problems = 0;
    std::vector<float> sheetTimes;  // the demo time of each contact-sheet frame, as labelled
    std::vector<std::string> sheetLabels;  // the contact sheet's captions, in order
};

// Where a frame drawn at the show's size lands in an output of width x height: the largest
// rectangle of the show's shape, centred, or the whole output when stretched. Sides at least 1.
struct FrameFit {
    int x = 0, y = 0, width = 0, height = 0;
};
FrameFit fitFrame(int width, int height, bool stretch);

// The container a video path asks for, by its extension (any case): "mp4" for .mp4, .m4v
// and a name without one, "mov", "matroska" for .mkv; null for any other.
const char* videoContainer(const std::string& path);
// The extensions videoContainer knows, for a message: ".mp4, .m4v, .mov or .mkv".
extern const char* const knownVideoExtensions;

// The frames a capture of [from, to] draws: frame k of the grid is played at tick k and demo
// time k / fps (plus the file's offset), as a capture from 0 plays it. The first is the first
// grid frame at or after from (a thousandth of a frame earlier counts as at), the last the
// first whose time reaches to; none when to <= 0.
struct FrameSpan {
    int64_t first = 0;  // grid frame
    int64_t count = 0;
};
FrameSpan captureFrames(float from, float to, int fps, float timeOffset);
// The part-th (1 <= part <= partCount) of partCount consecutive spans that share out the
// whole: every frame in exactly one, their sizes at most one apart.
FrameSpan partOf(const FrameSpan& whole, int part, int partCount);

// The comment tag of a capture's video: which show it is of, the grid (rate, the whole
// capture's frames and how many parts share them out) and its own place on it, so that
// `lamina video join` can check and place the parts. A capture without --part is part 1 of 1.
struct PartTag {
    std::string show;      // showFingerprint of the show folder
    int fps = 0;
    FrameSpan whole;       // the frames of the whole capture
    int part = 1, partCount = 1;
    int64_t firstFrame = 0;  // the grid frame the video's first frame is
};
std::string partComment(const PartTag& tag);
bool readPartComment(const std::string& comment, PartTag& tag);
// 16 hex digits of a hash of the show folder's demo.demo; "" when it cannot be read.
std::string showFingerprint(const std::string& showDir);

// Runs once per process: the platform (offscreen video, stepping clock, offline audio) is
// set up for the capture and not restored. Paths are taken relative to the caller's working
// directory, although the show runs in its own folder.
CaptureResult runCapture(const CaptureOptions& options);

}  // namespace lamina
