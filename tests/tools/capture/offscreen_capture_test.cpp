#include "capture/offscreen_capture.h"
#include "capture/video_join.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"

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

    const struct {
        const char* name;
        std::string showDir;
        std::string pngDir;
        const char* reason;
    } cases[] = {
        {"missing folder", (dir / "nowhere").string(), "", "no show folder"},
        {"no demo.demo", (dir / "empty").string(), "", "no demo.demo"},
        {"unwritable frames", dir.string(), (dir / "blocker" / "frames").string(), "cannot create"},
        // Last: the only case that gets as far as building the player.
        {"old version", (dir / "old").string(), "", "could not be loaded"},
    };
    for (const auto& c : cases) {
        lamina::CaptureOptions options = rampOptions(dir);
        options.showDir = c.showDir;
        options.pngDir = c.pngDir;
        lamina::CaptureResult result = lamina::runCapture(options);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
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
