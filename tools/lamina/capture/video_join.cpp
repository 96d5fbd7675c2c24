#include "capture/video_join.h"

#include "base/random.h"
#include "capture/offscreen_capture.h"
#include "capture/video_writer.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/show_player.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace lamina {
namespace {

struct Part {
    std::string path;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    PartTag tag;
    int64_t frames = 0;
};

void closeParts(std::vector<Part>& parts) {
    for (Part& part : parts) avformat_close_input(&part.format);
}

std::string openPart(Part& part) {
    if (avformat_open_input(&part.format, part.path.c_str(), nullptr, nullptr) < 0)
        return "cannot open " + part.path;
    if (avformat_find_stream_info(part.format, nullptr) < 0) return "cannot read " + part.path;
    part.videoIndex = av_find_best_stream(part.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (part.videoIndex < 0) return "no video stream in " + part.path;
    const AVDictionaryEntry* comment = av_dict_get(part.format->metadata, "comment", nullptr, 0);
    if (!comment || !readPartComment(comment->value, part.tag))
        return part.path + " is not a video of lamina capture (or of one older than this lamina)";
    part.frames = part.format->streams[part.videoIndex]->nb_frames;
    if (part.frames <= 0) return "no frames in " + part.path;
    return "";
}

bool sameCoding(const AVCodecParameters* a, const AVCodecParameters* b) {
    return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
           a->format == b->format && a->extradata_size == b->extradata_size &&
           (a->extradata_size == 0 ||
            std::memcmp(a->extradata, b->extradata, static_cast<size_t>(a->extradata_size)) == 0);
}

// The show's sound over grid frames [first, end): the show is played unseen up to the last of
// them on the stepping clock, as a capture plays it, and the mix read back in one piece.
std::string renderSoundtrack(const std::string& showDir, int fps, int64_t first, int64_t end,
                             std::vector<float>& samples) {
    platform::setMessageSink(platform::MessageSink::Recording, true);
    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::useSteppingClock(fps);
    platform::selectAudioMode(platform::AudioMode::Offline);
    // The sound layer starts the platform's audio once per process only; a capture earlier in
    // the process has closed it.
    platform::startAudio();
    std::string error;
    {
        Demo::setRandomState(1);
        Demo::PlayerOptions playerOptions;
        playerOptions.offscreen = true;
        Demo::ShowPlayer player(playerOptions);
        if (!player.hasContext()) error = "no offscreen GL context";
        else if (player.loadShow(showDir) != Demo::LoadResult::Loaded)
            error = "demo.demo in " + showDir + " could not be loaded";
        if (error.empty()) {
            Demo::FramePlayback playback(player, fps, false);
            playback.restart();
            playback.playUpTo(end);
            const int64_t from = first * platform::audioSampleRate / fps;
            const int64_t to = end * platform::audioSampleRate / fps;
            std::vector<int16_t> pcm(static_cast<size_t>(to - from) * 2);
            platform::renderAudio(from, to - from, pcm.data());
            samples.resize(pcm.size());
            for (size_t i = 0; i < pcm.size(); ++i) samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
        }
    }
    platform::closeAudio();
    return error;
}

}  // namespace

JoinResult joinVideos(const JoinOptions& options) {
    JoinResult result;
    std::error_code ec;
    if (options.parts.empty()) {
        result.error = "no parts to join";
        return result;
    }
    if (!fs::is_regular_file(fs::path(options.showDir) / "demo.demo", ec)) {
        result.error = "no demo.demo in " + options.showDir;
        return result;
    }
    av_log_set_level(AV_LOG_ERROR);
    std::vector<Part> parts(options.parts.size());
    for (size_t i = 0; i < parts.size() && result.error.empty(); ++i) {
        parts[i].path = fs::absolute(options.parts[i]).string();
        result.error = openPart(parts[i]);
    }
    if (!result.error.empty()) {
        closeParts(parts);
        return result;
    }
    // The parts must be of one capture: one show, one range cut into one number of parts, and
    // that show must be the one whose soundtrack goes over them.
    const std::string show = showFingerprint(options.showDir);
    const fs::path output = fs::absolute(options.output).lexically_normal();
    for (const Part& part : parts) {
        const PartTag& a = parts[0].tag;
        const PartTag& b = part.tag;
        std::error_code same;
        if (output == fs::path(part.path).lexically_normal() || fs::equivalent(output, part.path, same))
            result.error = options.output + " is one of the parts; the joined video would be written over it";
        else if (b.show != a.show)
            result.error = part.path + " is of another show than " + parts[0].path;
        else if (b.fps != a.fps || b.whole.first != a.whole.first || b.whole.count != a.whole.count ||
                 b.partCount != a.partCount)
            result.error = part.path + " is part " + std::to_string(b.part) + " of " +
                           std::to_string(b.partCount) + " of frames " + std::to_string(b.whole.first) + "+" +
                           std::to_string(b.whole.count) + " at " + std::to_string(b.fps) + " fps, " +
                           parts[0].path + " part " + std::to_string(a.part) + " of " +
                           std::to_string(a.partCount) + " of frames " + std::to_string(a.whole.first) + "+" +
                           std::to_string(a.whole.count) + " at " + std::to_string(a.fps) +
                           " fps: they are parts of different captures";
        else if (b.show != show)
            result.error = "the parts are of another show than " + options.showDir +
                           " (its demo.demo is not the one they were captured from)";
        if (!result.error.empty()) break;
    }
    if (!result.error.empty()) {
        closeParts(parts);
        return result;
    }
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.tag.firstFrame < b.tag.firstFrame; });
    const AVCodecParameters* coding = parts[0].format->streams[parts[0].videoIndex]->codecpar;
    for (size_t i = 1; i < parts.size() && result.error.empty(); ++i) {
        const Part& before = parts[i - 1];
        const Part& part = parts[i];
        if (part.tag.fps != before.tag.fps)
            result.error = part.path + " is at " + std::to_string(part.tag.fps) + " fps, " +
                           before.path + " at " + std::to_string(before.tag.fps);
        else if (part.tag.firstFrame != before.tag.firstFrame + before.frames)
            result.error = part.path + " starts at frame " + std::to_string(part.tag.firstFrame) +
                           ", not where " + before.path + " ends (" +
                           std::to_string(before.tag.firstFrame + before.frames) + ")";
        else if (!sameCoding(coding, part.format->streams[part.videoIndex]->codecpar))
            result.error = part.path + " is not coded as " + parts[0].path + " is";
    }
    const int fps = parts[0].tag.fps;
    const int64_t first = parts[0].tag.firstFrame;
    const int64_t end = parts.back().tag.firstFrame + parts.back().frames;
    std::vector<float> soundtrack;
    if (result.error.empty())
        result.error = renderSoundtrack(fs::absolute(options.showDir).string(), fps, first, end,
                                        soundtrack);

    VideoWriter video;
    if (result.error.empty() &&
        !video.open(fs::absolute(options.output).string(), 0, 0, fps, platform::audioSampleRate,
                    partComment({show, fps, {first, end - first}, 1, 1, first}), coding))
        result.error = video.error();
    AVPacket* packet = av_packet_alloc();
    const AVRational frameBase{1, fps};
    for (Part& part : parts) {
        if (!result.error.empty()) break;
        // The part's times move by its place in the whole; the packets stay as they are.
        const AVRational base = part.format->streams[part.videoIndex]->time_base;
        const int64_t shift = av_rescale_q(part.tag.firstFrame - first, frameBase, base);
        while (result.error.empty() && av_read_frame(part.format, packet) >= 0) {
            if (packet->stream_index == part.videoIndex) {
                if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
                if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
                if (!video.writeVideoPacket(packet, base)) result.error = video.error();
                else ++result.frames;
            }
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    closeParts(parts);
    if (result.error.empty() &&
        !video.writeAudio(soundtrack.data(), static_cast<int>(soundtrack.size() / 2)))
        result.error = video.error();
    if (result.error.empty() && !video.close()) result.error = video.error();
    result.ok = result.error.empty();
    return result;
}

}  // namespace lamina
