#include "capture/video_writer.h"

#include "capture/offscreen_capture.h"

#include "atomic_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace lamina {

struct VideoWriter::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    int width = 0, height = 0;
    int64_t nextVideoPts = 0;
    int64_t nextAudioPts = 0;
    std::vector<float> pendingAudio;  // interleaved stereo not yet filling an encoder frame
    bool headerWritten = false;
    bool closed = false;
    std::unique_ptr<AtomicOutput> output;  // the file is renamed into place by close()
};

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Sends one frame (or null to flush) and writes every packet the encoder gives back.
int encode(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVFrame* frame,
           AVPacket* packet) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) return result;
    for (;;) {
        result = avcodec_receive_packet(codec, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
        if (result < 0) return result;
        // Every video frame lasts one frame period, the last one included.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0) packet->duration = 1;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        result = av_interleaved_write_frame(format, packet);
        if (result < 0) return result;
    }
}

}  // namespace

VideoWriter::VideoWriter() : state(new State) {}

// A writer never closed leaves no file: its temporary file goes with it.
VideoWriter::~VideoWriter() {
    State& s = *state;
    sws_freeContext(s.scaler);
    av_frame_free(&s.videoFrame);
    av_frame_free(&s.audioFrame);
    av_packet_free(&s.packet);
    avcodec_free_context(&s.video);
    avcodec_free_context(&s.audio);
    if (s.format) {
        if (!(s.format->oformat->flags & AVFMT_NOFILE) && s.format->pb) avio_closep(&s.format->pb);
        avformat_free_context(s.format);
    }
}

bool VideoWriter::open(const std::string& path, int width, int height, int fps,
                       int audioSampleRate, const std::string& comment,
                       const AVCodecParameters* copiedVideo) {
    State& s = *state;
    s.width = width;
    s.height = height;
    // Encoder statistics are not for the user; errors come back through error().
    av_log_set_level(AV_LOG_ERROR);
    // The file is written beside its place and renamed into it by close(). The muxer seeks
    // back to finish what it wrote, so a FIFO or a device is refused rather than fed a file
    // that cannot be played.
    s.output = std::make_unique<AtomicOutput>(path, "a video is written to a regular file, which its muxer seeks in");
    if (!s.output->ok()) {
        lastError = s.output->error();
        return false;
    }
    // Chosen by the extension among the containers capture knows, so that a name without
    // one is an MP4 rather than a muxer error.
    int result = avformat_alloc_output_context2(&s.format, nullptr, videoContainer(path), path.c_str());
    if (result < 0 || !s.format) {
        lastError = "cannot choose a container for " + path + ": " + avError(result);
        return false;
    }

    if (!comment.empty()) av_dict_set(&s.format->metadata, "comment", comment.c_str(), 0);
    if (copiedVideo) {
        s.videoStream = avformat_new_stream(s.format, nullptr);
        if (!s.videoStream || avcodec_parameters_copy(s.videoStream->codecpar, copiedVideo) < 0) {
            lastError = "cannot copy the video stream's parameters";
            return false;
        }
        s.videoStream->codecpar->codec_tag = 0;
        s.videoStream->time_base = AVRational{1, fps};
        s.videoStream->avg_frame_rate = AVRational{fps, 1};
    }
    const AVCodec* videoCodec = avcodec_find_encoder_by_name("libx264");
    if (!videoCodec) videoCodec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!copiedVideo && !videoCodec) {
        lastError = "no H.264 encoder in this FFmpeg build";
        return false;
    }
    if (!copiedVideo) {
        s.videoStream = avformat_new_stream(s.format, nullptr);
        s.video = avcodec_alloc_context3(videoCodec);
        s.video->width = width;
        s.video->height = height;
        s.video->time_base = AVRational{1, fps};
        s.video->framerate = AVRational{fps, 1};
        s.video->gop_size = fps * 2;
        s.video->pix_fmt = AV_PIX_FMT_YUV420P;
        // x264 encodes on the calling thread, the capture's low-priority worker, instead of
        // starting normal-priority threads of its own that would take cores from the drawing.
        // One thread also makes the file's bytes the same on any number of cores.
        s.video->thread_count = 1;
        av_opt_set(s.video->priv_data, "preset", "veryfast", 0);
        av_opt_set(s.video->priv_data, "crf", "20", 0);
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((result = avcodec_open2(s.video, videoCodec, nullptr)) < 0) {
            lastError = "cannot open the H.264 encoder: " + avError(result);
            return false;
        }
        avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
        s.videoStream->time_base = s.video->time_base;
    }

    if (audioSampleRate > 0) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!audioCodec) {
            lastError = "no AAC encoder in this FFmpeg build";
            return false;
        }
        s.audioStream = avformat_new_stream(s.format, nullptr);
        s.audio = avcodec_alloc_context3(audioCodec);
        s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.audio->sample_rate = audioSampleRate;
        av_channel_layout_default(&s.audio->ch_layout, 2);
        s.audio->bit_rate = 192000;
        s.audio->time_base = AVRational{1, audioSampleRate};
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((result = avcodec_open2(s.audio, audioCodec, nullptr)) < 0) {
            lastError = "cannot open the AAC encoder: " + avError(result);
            return false;
        }
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        s.audioStream->time_base = s.audio->time_base;
        s.audioFrame = av_frame_alloc();
        s.audioFrame->format = AV_SAMPLE_FMT_FLTP;
        s.audioFrame->sample_rate = audioSampleRate;
        av_channel_layout_copy(&s.audioFrame->ch_layout, &s.audio->ch_layout);
        s.audioFrame->nb_samples = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
        av_frame_get_buffer(s.audioFrame, 0);
    }

    if (!(s.format->oformat->flags & AVFMT_NOFILE)) {
        if ((result = avio_open(&s.format->pb, s.output->temporaryPath().c_str(), AVIO_FLAG_WRITE)) < 0) {
            lastError = "cannot write " + path + ": " + avError(result);
            return false;
        }
    }
    if ((result = avformat_write_header(s.format, nullptr)) < 0) {
        lastError = "cannot write the header of " + path + ": " + avError(result);
        return false;
    }
    s.headerWritten = true;
    s.packet = av_packet_alloc();
    if (copiedVideo) return s.packet != nullptr;

    s.videoFrame = av_frame_alloc();
    s.videoFrame->format = AV_PIX_FMT_YUV420P;
    s.videoFrame->width = width;
    s.videoFrame->height = height;
    av_frame_get_buffer(s.videoFrame, 0);
    s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    return s.scaler && s.videoFrame && s.packet;
}

bool VideoWriter::writeFrame(const uint8_t* rgbBottomUp) {
    State& s = *state;
    if (!s.headerWritten || s.closed) return false;
    av_frame_make_writable(s.videoFrame);
    // Start at the last row and walk upwards: the picture comes out top row first.
    const int stride = s.width * 3;
    const uint8_t* source[1] = {rgbBottomUp + static_cast<size_t>(s.height - 1) * stride};
    const int strides[1] = {-stride};
    sws_scale(s.scaler, source, strides, 0, s.height, s.videoFrame->data, s.videoFrame->linesize);
    s.videoFrame->pts = s.nextVideoPts++;
    int result = encode(s.format, s.video, s.videoStream, s.videoFrame, s.packet);
    if (result < 0) lastError = "video encoding failed: " + avError(result);
    return result >= 0;
}

bool VideoWriter::writeVideoPacket(AVPacket* packet, AVRational timeBase) {
    State& s = *state;
    if (!s.headerWritten || s.closed || s.video) return false;
    av_packet_rescale_ts(packet, timeBase, s.videoStream->time_base);
    packet->stream_index = s.videoStream->index;
    packet->pos = -1;
    const int result = av_interleaved_write_frame(s.format, packet);
    if (result < 0) lastError = "cannot write a video packet: " + avError(result);
    return result >= 0;
}

bool VideoWriter::writeAudio(const float* interleavedStereo, int sampleFrames) {
    State& s = *state;
    if (!s.audio || s.closed) return false;
    s.pendingAudio.insert(s.pendingAudio.end(), interleavedStereo,
                          interleavedStereo + static_cast<size_t>(sampleFrames) * 2);
    const size_t frameSize = static_cast<size_t>(s.audioFrame->nb_samples);
    size_t used = 0;
    while (s.pendingAudio.size() - used >= frameSize * 2) {
        av_frame_make_writable(s.audioFrame);
        float* left = reinterpret_cast<float*>(s.audioFrame->data[0]);
        float* right = reinterpret_cast<float*>(s.audioFrame->data[1]);
        for (size_t i = 0; i < frameSize; ++i) {
            left[i] = s.pendingAudio[used + 2 * i];
            right[i] = s.pendingAudio[used + 2 * i + 1];
        }
        used += frameSize * 2;
        s.audioFrame->pts = s.nextAudioPts;
        s.nextAudioPts += static_cast<int64_t>(frameSize);
        int result = encode(s.format, s.audio, s.audioStream, s.audioFrame, s.packet);
        if (result < 0) {
            lastError = "audio encoding failed: " + avError(result);
            return false;
        }
    }
    s.pendingAudio.erase(s.pendingAudio.begin(), s.pendingAudio.begin() + static_cast<long>(used));
    return true;
}

bool VideoWriter::close() {
    State& s = *state;
    if (!s.headerWritten || s.closed) return true;
    s.closed = true;
    bool ok = true;
    if (s.audio) {
        // The last partial frame, padded with silence, then the encoder's delay.
        if (!s.pendingAudio.empty()) {
            const size_t frameSize = static_cast<size_t>(s.audioFrame->nb_samples);
            av_frame_make_writable(s.audioFrame);
            float* left = reinterpret_cast<float*>(s.audioFrame->data[0]);
            float* right = reinterpret_cast<float*>(s.audioFrame->data[1]);
            const size_t have = s.pendingAudio.size() / 2;
            for (size_t i = 0; i < frameSize; ++i) {
                left[i] = i < have ? s.pendingAudio[2 * i] : 0.0f;
                right[i] = i < have ? s.pendingAudio[2 * i + 1] : 0.0f;
            }
            s.audioFrame->pts = s.nextAudioPts;
            s.nextAudioPts += static_cast<int64_t>(have);
            ok = encode(s.format, s.audio, s.audioStream, s.audioFrame, s.packet) >= 0 && ok;
            s.pendingAudio.clear();
        }
        ok = encode(s.format, s.audio, s.audioStream, nullptr, s.packet) >= 0 && ok;
    }
    if (s.video) ok = encode(s.format, s.video, s.videoStream, nullptr, s.packet) >= 0 && ok;
    ok = av_write_trailer(s.format) >= 0 && ok;
    if (!(s.format->oformat->flags & AVFMT_NOFILE) && s.format->pb) ok = avio_closep(&s.format->pb) >= 0 && ok;
    if (!ok) {
        lastError = "finishing the video file failed";
        return false;
    }
    if (s.output && !s.output->commit()) {
        lastError = s.output->error();
        return false;
    }
    return true;
}

int64_t VideoWriter::framesWritten() const { return state->nextVideoPts; }

int64_t VideoWriter::audioSamplesWritten() const { return state->nextAudioPts; }

}  // namespace lamina
