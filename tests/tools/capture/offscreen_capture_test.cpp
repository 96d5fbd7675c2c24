#include "capture/offscreen_capture.h"
#include "capture/video_join.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"
#include "show_end.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int clearColourId = 1;
constexpr int soundFileId = 48;

fs::path freshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("lamina_capture_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A show of two clears: a blue background whose red channel an animator raises by 0.5 per
// second of its event (which starts at -1 s), and a green clear from 0.5 s on.
void writeRampShow(const fs::path& dir) {
    Demo::DemoScript script;
    script.effects.push_back({clearColourId, ""});
    Demo::TimelineEvent background;
    background.start = -1.0f;
    background.duration = 100.0f;
    background.layer = 0;
    background.effectIndex = 0;
    background.params[2] = 1.0f;  // blue
    background.params[3] = 1.0f;
    Demo::TimelineEvent green = background;
    green.start = 0.5f;
    green.layer = 1;
    green.params[0] = 0.0f;
    green.params[1] = 1.0f;
    green.params[2] = 0.0f;
    script.events = {background, green};
    Demo::ParamAnimator ramp;
    ramp.eventIndex = 0;
    ramp.paramIndex = 0;
    ramp.outputScale = 1.0f;
    ramp.powerMode = 1;
    ramp.powerRate = 0.5f;
    ramp.powerExponent = 1.0f;
    script.animators = {ramp};
    auto bytes = Demo::writeDemoFile(script);
    std::ofstream(dir / "demo.demo", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Rgb {
    int r, g, b;
};

Rgb centrePixel(const fs::path& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return {-1, -1, -1};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    const size_t at = (static_cast<size_t>(image.height / 2) * image.width + image.width / 2) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

lamina::CaptureOptions rampOptions(const fs::path& dir) {
    lamina::CaptureOptions options;
    options.showDir = dir.string();
    options.from = 0.0f;
    options.to = 1.0f;
    options.fps = 4;
    options.width = 160;
    options.height = 120;
    options.progress = false;
    return options;
}

}  // namespace

TEST(Capture, FrameIShowsDemoTimeFromPlusIOverFps) {
    const fs::path dir = freshDir("ramp");
    writeRampShow(dir);
    lamina::CaptureOptions options = rampOptions(dir);
    options.pngDir = (dir / "frames").string();
    options.sheetPath = (dir / "sheet.png").string();
    lamina::CaptureResult result = lamina::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;
    // t = 0, 0.25, 0.5, 0.75, 1.0: the frame that reaches the end time is still drawn.
    ASSERT_EQ(result.frames, 5);
    const struct {
        const char* file;
        Rgb want;
    } cases[] = {
        {"frame-000000.png", {128, 0, 255}},  // red 0.5 * (0 + 1)
        {"frame-000001.png", {159, 0, 255}},  // 0.5 * 1.25
        {"frame-000002.png", {191, 0, 255}},  // green starts at 0.5, not active at 0.5 itself
        {"frame-000003.png", {0, 255, 0}},
        {"frame-000004.png", {0, 255, 0}},
    };
    for (const auto& c : cases) {
        Rgb got = centrePixel(dir / "frames" / c.file);
        EXPECT_NEAR(got.r, c.want.r, 1) << c.file;
        EXPECT_EQ(got.g, c.want.g) << c.file;
        EXPECT_EQ(got.b, c.want.b) << c.file;
    }
    EXPECT_FALSE(fs::exists(dir / "frames" / "frame-000005.png"));
    EXPECT_GT(fs::file_size(dir / "sheet.png"), 0u);
    // Each caption is the time its own frame was drawn at.
    const std::vector<std::string> captions = {"0.00 s", "0.25 s", "0.50 s", "0.75 s", "1.00 s"};
    EXPECT_EQ(result.sheetLabels, captions);
}

TEST(Capture, VideoAndSoundLastAsLongAsTheFrames) {
    const fs::path dir = freshDir("video");
    writeRampShow(dir);
    lamina::CaptureOptions options = rampOptions(dir);
    options.to = 2.0f;
    options.fps = 10;
    options.videoPath = (dir / "show.mp4").string();
    lamina::CaptureResult result = lamina::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.frames, 21);

    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, options.videoPath.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    ASSERT_EQ(format->nb_streams, 2u);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        EXPECT_NEAR(static_cast<double>(stream->duration) * av_q2d(stream->time_base), 2.1, 0.03)
            << "stream " << i;
    }
    avformat_close_input(&format);
}

TEST(Capture, BadInputIsRefusedWithAReason) {
    const fs::path dir = freshDir("bad");
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "old");
    std::ofstream(dir / "old" / "demo.demo", std::ios::binary).write("\2\0\0\0\0\0\0\0", 8);
    writeRampShow(dir);
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    const std::string blocked = (dir / "blocker").string();

    // Outputs are tried before anything is drawn: none of these draws a frame.
    const struct {
        const char* name;
        std::string showDir;
        std::string pngDir, sheet, video;
        const char* reason;
        int width = 160;
    } cases[] = {
        {"missing folder", (dir / "nowhere").string(), "", "", "", "no show folder"},
        {"no demo.demo", (dir / "empty").string(), "", "", "", "no demo.demo"},
        {"a file for the folder", blocked, "", "", "", "is a file, not a show folder: give the folder"},
        {"unwritable frames", dir.string(), blocked + "/frames", "", "", "cannot create"},
        {"frames under a file", dir.string(), blocked + "/frames", "", "", "Not a directory"},
        {"unwritable sheet", dir.string(), "", blocked + "/sheet.png", "", "no folder"},
        {"sheet is a folder", dir.string(), "", (dir / "empty").string(), "", "is a folder"},
        {"unwritable video", dir.string(), "", "", blocked + "/show.mp4", "no folder"},
        {"unknown video kind", dir.string(), "", "", (dir / "show.avi").string(), "ends in .mp4"},
        {"odd video width", dir.string(), "", "", (dir / "show.mp4").string(), "needs an even width", 161},
        // Last: the only case that gets as far as building the player.
        {"old version", (dir / "old").string(), "", "", "", "could not be loaded"},
    };
    for (const auto& c : cases) {
        lamina::CaptureOptions options = rampOptions(dir);
        options.showDir = c.showDir;
        options.pngDir = c.pngDir;
        options.sheetPath = c.sheet;
        options.videoPath = c.video;
        options.width = c.width;
        lamina::CaptureResult result = lamina::runCapture(options);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.frames, 0) << c.name;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
    }
    // A probe leaves nothing behind in the folders it tried.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(Capture, ContactSheetLabelsAreTheTimesOfTheFramesShown) {
    const fs::path dir = freshDir("labels");
    writeRampShow(dir);
    lamina::CaptureOptions options = rampOptions(dir);
    options.from = 4.0f;
    options.to = 9.0f;
    options.fps = 1;
    options.sheetPath = (dir / "sheet.png").string();
    const lamina::CaptureResult result = lamina::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.sheetTimes, (std::vector<float>{4, 5, 6, 7, 8, 9}));
}

// Fewer tiles than frames: the middle frame of each equal slice, so neither the first frame
// nor the last (a fade from or to black) takes a tile when the range is longer than the sheet.
TEST(Capture, ContactSheetTilesAreTheMiddlesOfEqualSlices) {
    const fs::path dir = freshDir("slices");
    writeRampShow(dir);
    const struct {
        float to;
        int tiles;
        std::vector<float> times;
    } cases[] = {
        {9.0f, 5, {1, 3, 5, 7, 9}},      // ten frames, slices of two
        {9.0f, 3, {1, 5, 8}},            // slices of three and a third
        {9.0f, 1, {5}},
        {9.0f, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2.0f, 24, {0, 1, 2}},           // fewer frames than tiles: every frame
    };
    for (const auto& c : cases) {
        lamina::CaptureOptions options = rampOptions(dir);
        options.from = 0.0f;
        options.to = c.to;
        options.fps = 1;
        options.sheetFrames = c.tiles;
        options.sheetPath = (dir / "sheet.png").string();
        const lamina::CaptureResult result = lamina::runCapture(options);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.sheetTimes, c.times) << c.tiles << " tiles to " << c.to;
    }
}

// The ramp show ends with its green clear at 100.5 s.
TEST(Capture, TheRangeLiesWithinTheShowAndEndsWithItsLastEvent) {
    const fs::path dir = freshDir("range");
    writeRampShow(dir);
    const struct {
        float from;
        std::optional<float> to;
        const char* refusal;  // nullptr: captured
        float end;            // the end time used
        long frames;
    } cases[] = {
        {100.0f, std::nullopt, nullptr, 100.5f, 2},  // 100 and 101, the first to reach the end
        {99.0f, 100.5f, nullptr, 100.5f, 3},
        {0.0f, 1000.0f, "--to 1000 is past the show's end (100.5 s)", 0, 0},
        {100.6f, std::nullopt, "--from 100.6 is past the show's end (100.5 s)", 0, 0},
        {5.0f, 4.0f, "--from 5 is after --to 4", 0, 0},
    };
    for (const auto& c : cases) {
        lamina::CaptureOptions options = rampOptions(dir);
        options.fps = 1;
        options.from = c.from;
        options.to = c.to;
        const lamina::CaptureResult result = lamina::runCapture(options);
        const std::string name = std::to_string(c.from) + ".." + std::to_string(c.to.value_or(-1));
        if (c.refusal) {
            EXPECT_FALSE(result.ok) << name;
            EXPECT_TRUE(result.refused) << name;
            EXPECT_EQ(result.error, c.refusal) << name;
            EXPECT_EQ(result.frames, 0) << name;
        } else {
            ASSERT_TRUE(result.ok) << name << ": " << result.error;
            EXPECT_FLOAT_EQ(result.to, c.end) << name;
            EXPECT_EQ(result.frames, c.frames) << name;
        }
    }
}

TEST(ShowEnd, IsTheLatestEndOfTheEventsThatDoNotHoldTheWholeShow) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<std::pair<float, float>> events;  // start, duration
        double end;
    } cases[] = {
        {{}, 0.0},
        {{{0.0f, 30.0f}}, 30.0},
        {{{-1.0f, 100.0f}, {0.5f, 100.0f}}, 100.5},
        {{{0.0f, 60.0f}, {4.0f, 2.0f}}, 60.0},                    // a backdrop outlasting the rest
        {{{0.0f, 219.0f}, {0.0f, 34.0f}, {26.0f, 4.0f}}, 34.0},   // a black hold to the players' end
        {{{26.0f, 4.0f}, {0.0f, 219.0f}}, 30.0},                  // in any order
        {{{0.0f, 219.0f}, {0.0f, 300.0f}}, 300.0},                // holds alone: the latest of them
        {{{0.0f, 220.0f}, {218.5f, 1.5f}, {218.5f, 0.5f}}, 220.0},
        {{{1.0f, 250.0f}, {0.0f, 219.0f}}, 251.0},                // not from the start: it counts
        {{{0.0f, 10.0f}, {20.0f, inf}, {nan, 5.0f}, {-inf, 1e30f}}, 10.0},
        {{{0.0f, 1e7f}}, lamina::maxShowSeconds},
        {{{-5.0f, 2.0f}}, 0.0},
    };
    for (const auto& c : cases) {
        Demo::DemoScript script;
        for (const auto& [start, duration] : c.events) {
            Demo::TimelineEvent e;
            e.start = start;
            e.duration = duration;
            script.events.push_back(e);
        }
        EXPECT_DOUBLE_EQ(lamina::showEndSeconds(script), c.end) << c.events.size() << " events";
    }
}

TEST(FrameFit, KeepsTheShowsShapeCentredUnlessStretched) {
    const struct {
        int width, height;
        bool stretch;
        lamina::FrameFit want;
    } cases[] = {
        {800, 600, false, {0, 0, 800, 600}},
        {1280, 720, false, {160, 0, 960, 720}},
        {1280, 720, true, {0, 0, 1280, 720}},
        {640, 480, false, {0, 0, 640, 480}},
        {800, 800, false, {0, 100, 800, 600}},
        {1920, 1080, false, {240, 0, 1440, 1080}},
        {1, 1, false, {0, 0, 1, 1}},
        {1, 100, false, {0, 49, 1, 1}},  // the odd row left over goes below
    };
    for (const auto& c : cases) {
        const lamina::FrameFit got = lamina::fitFrame(c.width, c.height, c.stretch);
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.width, got.height}),
                  std::vector<int>({c.want.x, c.want.y, c.want.width, c.want.height}))
            << c.width << "x" << c.height << (c.stretch ? " stretched" : "");
    }
}

TEST(VideoContainer, IsChosenByTheExtensionAndMp4WithoutOne) {
    const struct {
        const char* path;
        const char* container;  // nullptr: refused
    } cases[] = {
        {"show.mp4", "mp4"}, {"show.MP4", "mp4"}, {"a/b.c/show", "mp4"}, {"show", "mp4"},
        {".hidden", "mp4"},  {"show.m4v", "mp4"}, {"show.mov", "mov"},   {"show.mkv", "matroska"},
        {"show.avi", nullptr}, {"show.png", nullptr}, {"show.", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = lamina::videoContainer(c.path);
        EXPECT_EQ(got ? std::string(got) : "(refused)", c.container ? c.container : "(refused)") << c.path;
    }
}

namespace {

// The pixel at column x, row y from the top, of an RGB PNG.
Rgb pixelAt(const fs::path& png, int x, int y) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return {-1, -1, -1};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

}  // namespace

// At 1 s the ramp show is all green: what is not green is a bar.
TEST(Capture, FramesKeepTheirShapeBetweenBlackBarsUnlessStretched) {
    const fs::path dir = freshDir("bars");
    writeRampShow(dir);
    const struct {
        int width, height;
        bool stretch;
        int x, y;
        bool green;
    } cases[] = {
        {160, 60, false, 10, 30, false},  // 80x60 between bars 40 wide
        {160, 60, false, 39, 30, false},
        {160, 60, false, 40, 30, true},
        {160, 60, false, 119, 30, true},
        {160, 60, false, 120, 30, false},
        {160, 60, true, 10, 30, true},
        {40, 60, false, 20, 5, false},    // 40x30 between bars 15 high
        {40, 60, false, 20, 15, true},
        {40, 60, false, 20, 50, false},
        {40, 60, true, 20, 5, true},
    };
    for (const auto& c : cases) {
        lamina::CaptureOptions options = rampOptions(dir);
        options.from = 1.0f;
        options.to = 1.0f;
        options.width = c.width;
        options.height = c.height;
        options.stretch = c.stretch;
        const fs::path frames = dir / ("frames-" + std::to_string(&c - cases));
        options.pngDir = frames.string();
        const lamina::CaptureResult result = lamina::runCapture(options);
        ASSERT_TRUE(result.ok) << result.error;
        const Rgb got = pixelAt(frames / "frame-000000.png", c.x, c.y);
        const Rgb want = c.green ? Rgb{0, 255, 0} : Rgb{0, 0, 0};
        EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
            << c.width << "x" << c.height << (c.stretch ? " stretched" : "") << " at " << c.x << ","
            << c.y << ": " << got.r << " " << got.g << " " << got.b;
    }
}

namespace {

// Two seconds of a 441 Hz sine at half scale, then silence, as a WAV file.
void writeTone(const fs::path& path) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(44100 * 4 * 2, 0.0f);
    for (size_t i = 0; i < 44100 * 2; ++i)
        samples[2 * i] = samples[2 * i + 1] = 0.5f * std::sin(2.0f * 3.14159265f * 441.0f * i / 44100.0f);
    sf_writef_float(file, samples.data(), 44100 * 4);
    sf_close(file);
}

// RMS of the decoded audio stream between two times, in seconds.
double audioRms(const std::string& path, double from, double to) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(format, nullptr);
    int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return -1;
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double sum = 0;
    long count = 0, position = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const float* left = reinterpret_cast<const float*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i, ++position) {
                double t = static_cast<double>(position) / 44100.0;
                if (t >= from && t < to) {
                    sum += left[i] * left[i];
                    ++count;
                }
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) == 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return count ? std::sqrt(sum / count) : -1;
}

// The ramp show with the tone as its soundtrack from 0 s on, on layer 0.
void writeSoundShow(const fs::path& dir) {
    writeRampShow(dir);
    writeTone(dir / "tone.wav");
    // The ramp show plus a soundtrack event from 0 s on layer 0.
    std::ifstream in(dir / "demo.demo", std::ios::binary);
    const std::vector<uint8_t> ramp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Demo::DemoScript script = Demo::readDemoFile(ramp.data(), ramp.size()).script;
    script.effects.push_back({soundFileId, "Sound file=tone.wav\r\n"});
    Demo::TimelineEvent soundtrack;
    soundtrack.start = 0.0f;
    soundtrack.duration = 10.0f;
    soundtrack.effectIndex = static_cast<int32_t>(script.effects.size() - 1);
    script.events.push_back(soundtrack);
    auto bytes = Demo::writeDemoFile(script);
    std::ofstream(dir / "demo.demo", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct VideoFacts {
    long videoPackets = 0;
    double videoSeconds = 0.0;
    double audioSeconds = 0.0;
};

VideoFacts readFacts(const std::string& path) {
    VideoFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
    avformat_find_stream_info(format, nullptr);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    auto seconds = [&](int i) {
        return i < 0 ? 0.0 : format->streams[i]->duration * av_q2d(format->streams[i]->time_base);
    };
    facts.videoSeconds = seconds(video);
    facts.audioSeconds = seconds(audio);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) ++facts.videoPackets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return facts;
}

}  // namespace

TEST(Capture, TheVideoCarriesTheSoundtrackFromWhereThePlayerStartsIt) {
    const fs::path dir = freshDir("sound");
    writeSoundShow(dir);
    lamina::CaptureOptions options = rampOptions(dir);
    options.to = 3.0f;
    options.fps = 10;
    options.videoPath = (dir / "show.mp4").string();
    lamina::CaptureResult result = lamina::runCapture(options);
    ASSERT_TRUE(result.ok) << result.error;
    // The tone (RMS of a 0.5 sine: 0.354) plays from the second frame, where the event first
    // renders, and stops two seconds into the file.
    EXPECT_NEAR(audioRms(options.videoPath, 0.3, 1.8), 0.354, 0.03);
    EXPECT_LT(audioRms(options.videoPath, 2.4, 3.0), 0.01);
}

TEST(Capture, JoinedPartsAreOneRunsFramesWithTheSoundtrackOverAll) {
    const fs::path dir = freshDir("join");
    writeSoundShow(dir);
    lamina::CaptureOptions whole = rampOptions(dir);
    whole.to = 3.0f;
    whole.fps = 10;
    whole.videoPath = (dir / "whole.mp4").string();
    ASSERT_TRUE(lamina::runCapture(whole).ok);
    lamina::JoinOptions join;
    join.showDir = dir.string();
    join.output = (dir / "joined.mp4").string();
    for (int k = 3; k >= 1; --k) {
        lamina::CaptureOptions part = whole;
        part.part = k;
        part.partCount = 3;
        part.videoPath = (dir / ("part" + std::to_string(k) + ".mp4")).string();
        ASSERT_TRUE(lamina::runCapture(part).ok) << k;
        join.parts.push_back(part.videoPath);
    }
    const lamina::JoinResult joined = lamina::joinVideos(join);
    ASSERT_TRUE(joined.ok) << joined.error;

    const VideoFacts want = readFacts(whole.videoPath);
    const VideoFacts got = readFacts(join.output);
    EXPECT_EQ(got.videoPackets, want.videoPackets);
    EXPECT_EQ(joined.frames, want.videoPackets);
    EXPECT_NEAR(got.videoSeconds, want.videoSeconds, 1e-6);
    EXPECT_NEAR(got.audioSeconds, want.audioSeconds, 0.03);
    // The tone sounds across the parts' seams (at 1.0 s and 2.0 s of the 31 frames) and stops
    // two seconds into the file.
    EXPECT_NEAR(audioRms(join.output, 0.3, 1.8), 0.354, 0.03);
    EXPECT_LT(audioRms(join.output, 2.4, 3.0), 0.01);

    join.parts.pop_back();  // part 1: the rest no longer starts at the whole's first frame...
    join.parts.erase(join.parts.begin() + 1);  // ...and part 2 is missing between 1 and 3
    join.parts.push_back(whole.videoPath);
    EXPECT_FALSE(lamina::joinVideos(join).ok);
}
