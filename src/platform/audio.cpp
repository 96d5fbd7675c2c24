// Audio output, file streams decoded at open, and the spectrum of what is heard.
//
// Threads: everything here runs on the main thread except mixIntoDevice, which SDL calls on
// its audio thread, and the decode of a stream started with startAudioStream, which runs on a
// thread of its own. The main thread and the callback share only the stream table (published
// once, never changed while the device is open), each stream's decoded samples (immutable
// once published), two atomics per stream (playing, cursor), the muted flag and the mode (set
// before the device opens). The callback never blocks, allocates or reads a file.
//
// A decoding stream is in the table but does not play: the worker alone touches its samples
// and its decode results until the main thread joins it, and every call that uses the stream
// joins first, so only a joined stream is ever started, and the callback only mixes started
// streams.
//
// Who leads: with Device and DummyDevice the device's cursor is the position and the clock
// only estimates within it; Offline and ClockedDevice take the position from the play history
// and the clock, and in ClockedDevice syncAudioDevice moves the device's cursor after it.
#include "platform/platform.h"

#include <SDL.h>
#include <fftw3.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace platform {
namespace {

constexpr int fftSize = 1024;
constexpr int maxStreams = 256;
constexpr sf_count_t decodeChunkFrames = 4096;
constexpr int mixBlockFrames = 1024;
constexpr int deviceBufferFrames = 1024;

// A change of a stream's play state at one frame of the clock's frame grid.
struct PlaySegment {
    int64_t clockFrame;
    int64_t streamFrame;  // the stream's frame at clockFrame
    bool playing;
};

struct Stream {
    std::string path;
    std::vector<int16_t> pcm;  // interleaved stereo; immutable once published
    int64_t frames = 0;        // set when the decode is joined
    // Shared with the device callback.
    std::atomic<bool> playing{false};
    std::atomic<int64_t> cursor{0};  // the next frame the callback mixes
    // Main thread only: every play, stop and move, in order.
    std::vector<PlaySegment> history;
    // The decode. A worker owns pcm, decodeOk and decodeProblem until it is joined.
    std::thread decoder;
    std::atomic<bool> decodeEnded{false};
    std::atomic<bool> cancelDecode{false};
    bool decodeOk = true;
    std::string decodeProblem;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // A stream freed while it decodes stops the decode at its next chunk.
    ~Stream() {
        cancelDecode.store(true);
        if (decoder.joinable()) decoder.join();
    }
};

struct AudioState {
    AudioMode mode = AudioMode::Device;
    bool started = false;
    std::string startProblem;      // why the last startAudio opened no device
    SDL_AudioDeviceID device = 0;  // 0 offline
    bool clocked = false;          // ClockedDevice with its device open
    int bufferFrames = deviceBufferFrames;
    std::atomic<bool> muted{false};
    std::atomic<Stream*> streams[maxStreams];
    std::atomic<int> streamCount{0};
};

AudioState audio;  // zero-initialised before any code runs

struct Spectrum {
    bool ready = false;
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;
    float window[fftSize];
};

Spectrum spectrum;

// The stream of a handle as it is, decoding or not.
Stream* streamInTable(AudioStream handle) {
    if (handle == 0 || handle > static_cast<AudioStream>(audio.streamCount.load())) return nullptr;
    return audio.streams[handle - 1].load();
}

// Makes an ended decode's samples the stream's: none when the decode failed.
void settleDecode(Stream& stream) {
    if (!stream.decodeOk) stream.pcm = std::vector<int16_t>();
    stream.frames = static_cast<int64_t>(stream.pcm.size() / 2);
}

// Waits for a stream's decode, if it has one still to join; afterwards its samples are final.
void joinDecode(Stream& stream) {
    if (!stream.decoder.joinable()) return;
    stream.decoder.join();
    settleDecode(stream);
}

// The stream of a handle with its decode finished: what every call that uses one works on.
Stream* findStream(AudioStream handle) {
    Stream* stream = streamInTable(handle);
    if (stream) joinDecode(*stream);
    return stream;
}

// The nearest 16-bit sample, ties to even (lrint in the default rounding mode), clamped; NaN
// gives -32768. Inline: the soundtrack's decode converts some twenty million samples with it.
int16_t toSample16(float value) {
    float scaled = value * 32768.0f;
    if (!(scaled > -32768.0f)) return -32768;  // also NaN
    if (scaled > 32767.0f) return 32767;
#if defined(__SSE__)
    return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(scaled)));
#else
    return static_cast<int16_t>(std::lrint(scaled));
#endif
}

int16_t clip16(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

// Runs on SDL's audio thread.
void SDLCALL mixIntoDevice(void*, Uint8* bytes, int length) {
    static int32_t mix[mixBlockFrames * 2];  // only this thread touches it
    const bool muted = audio.muted.load(std::memory_order_relaxed);
    if (muted && audio.clocked) {
        // The clock leads: hold still, syncAudioDevice moves the cursors.
        std::fill(bytes, bytes + length, Uint8(0));
        return;
    }
    int16_t* out = reinterpret_cast<int16_t*>(bytes);
    const int frames = length / audioBytesPerFrame;
    const int count = audio.streamCount.load(std::memory_order_acquire);
    for (int done = 0; done < frames;) {
        const int block = std::min(mixBlockFrames, frames - done);
        std::fill(mix, mix + block * 2, 0);
        for (int i = 0; i < count; ++i) {
            Stream* stream = audio.streams[i].load(std::memory_order_acquire);
            if (!stream || !stream->playing.load(std::memory_order_acquire)) continue;
            int64_t from = stream->cursor.load(std::memory_order_acquire);
            const int64_t n = std::min<int64_t>(block, stream->frames - from);
            if (from < 0 || n <= 0) continue;
            const int16_t* source = stream->pcm.data() + from * 2;
            for (int64_t k = 0; k < n * 2; ++k) mix[k] += source[k];
            // A move made by the main thread meanwhile wins over this advance.
            stream->cursor.compare_exchange_strong(from, from + n);
        }
        if (muted) std::fill(mix, mix + block * 2, 0);
        for (int k = 0; k < block * 2; ++k) out[done * 2 + k] = clip16(mix[k]);
        done += block;
    }
}

// Appends what the converter has ready.
void drainConverter(SDL_AudioStream* converter, std::vector<int16_t>& pcm) {
    int available = 0;
    while ((available = SDL_AudioStreamAvailable(converter)) > 0) {
        size_t old = pcm.size();
        pcm.resize(old + static_cast<size_t>(available) / sizeof(int16_t));
        int got = SDL_AudioStreamGet(converter, pcm.data() + old, available);
        pcm.resize(old + static_cast<size_t>(std::max(got, 0)) / sizeof(int16_t));
        if (got <= 0) break;
    }
}

// A library message as the inside of a parenthesis: without its final full stop.
std::string plainReason(const char* text) {
    std::string reason = text && *text ? text : "unknown reason";
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    return reason;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Opens a sound file for libsndfile without ever waiting: a FIFO with no writer, a terminal
// or /dev/stdin would hold the load (and the frame) for ever, so only a regular file with at
// least one byte is taken. The descriptor, or -1 with problem saying why. This layer sits
// below base's file reader, so it opens the file the same way itself.
int openSoundDescriptor(const char* path, std::string& problem) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = std::string("cannot open (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat info {};
    unsigned char first = 0;
    if (::fstat(fd, &info) != 0) {
        problem = std::string("cannot read (") + std::strerror(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else {
        const ssize_t got = ::pread(fd, &first, 1, 0);
        if (got < 0) problem = std::string("cannot read (") + std::strerror(errno) + ")";
        else if (got == 0) problem = "empty";
    }
    if (problem.empty()) return fd;
    ::close(fd);
    return -1;
}

// Whether a file that decoded was cut short, in words; empty when it looks whole. libsndfile
// decodes what a cut file holds and says so only indirectly: an Ogg stream without its last
// page has no known length, a header's frame count is more than the data gave (not for MPEG,
// whose count can be an estimate), or (WAV and the like) its log says the data chunk is
// shorter than its header claims.
std::string truncationProblem(SNDFILE* file, const SF_INFO& info, int64_t framesRead) {
    const std::string decoded = secondsText(static_cast<double>(framesRead) / info.samplerate);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
        info.frames == std::numeric_limits<sf_count_t>::max())
        return "truncated (the stream's last page is missing; " + decoded + " decoded)";
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG && info.frames > 0 &&
        info.frames != std::numeric_limits<sf_count_t>::max() && framesRead < info.frames)
        return "truncated (" + decoded + " of " +
               secondsText(static_cast<double>(info.frames) / info.samplerate) + " decoded)";
    char log[4096] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    long long claimed = 0, present = 0;
    const char* data = std::strstr(log, "\ndata : ");
    if (data && std::sscanf(data, "\ndata : %lld (should be %lld)", &claimed, &present) == 2 &&
        present < claimed)
        return "truncated (its data chunk holds " + std::to_string(present) + " of " +
               std::to_string(claimed) + " bytes; " + decoded + " decoded)";
    return "";
}

// Offers the 2 MiB-aligned part of a large buffer to the kernel for transparent huge pages, so
// that filling it faults once per 2 MiB instead of once per 4 KiB: a decoded soundtrack is tens
// of megabytes, and under a hypervisor its page faults cost as much as decoding it. Advice
// only; where it is refused the buffer keeps ordinary pages.
void adviseHugePages(const void* data, size_t bytes) {
#if defined(__linux__)
    constexpr uintptr_t hugePage = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// What is wrong with a header no stream can be made of, or "" when it can be decoded.
std::string headerProblem(const SF_INFO& info) {
    if (info.channels >= 1 && info.channels <= 256 && info.samplerate >= 1000 &&
        info.samplerate <= 768000)
        return "";
    return "corrupt (" + std::to_string(info.channels) + " channels at " +
           std::to_string(info.samplerate) + " Hz)";
}

// Decodes the whole opened file into 16-bit stereo at 44100 Hz and closes it. Other rates go
// through SDL's converter; mono is doubled; of more channels the first two are kept. problem
// says what is wrong with the file, also when it decoded. At most maxSeconds are kept. A set
// cancel stops the decode between two chunks; what it gives then is not used.
bool decodeOpened(SNDFILE* file, const SF_INFO& info, int maxSeconds, std::vector<int16_t>& pcm,
                  std::string& problem, const std::atomic<bool>* cancel = nullptr) {
    problem = headerProblem(info);
    bool ok = problem.empty();
    const size_t maxValues = static_cast<size_t>(std::max(0, maxSeconds)) * audioSampleRate * 2;
    SDL_AudioStream* converter = nullptr;
    if (ok && info.samplerate != audioSampleRate) {
        converter = SDL_NewAudioStream(AUDIO_F32SYS, 2, info.samplerate, AUDIO_S16SYS, 2,
                                       audioSampleRate);
        ok = converter != nullptr;
    }
    if (ok && info.frames > 0) {
        // The header's frame count is a hint only; the reserve is bounded like the decode.
        double expected = static_cast<double>(info.frames) * audioSampleRate / info.samplerate;
        pcm.reserve(static_cast<size_t>(std::min(expected * 2 + 4096, double(maxValues))));
        adviseHugePages(pcm.data(), pcm.capacity() * sizeof(int16_t));
    }
    // Reads take at most decodeChunkFrames * 2 samples, whatever the channel count, so a file
    // with hundreds of channels does not take megabytes per read.
    const sf_count_t chunkFrames =
        ok ? std::max<sf_count_t>(1, decodeChunkFrames * 2 / std::max(2, info.channels)) : 0;
    std::vector<float> input;
    std::vector<float> stereo(decodeChunkFrames * 2);
    if (ok) input.resize(static_cast<size_t>(chunkFrames) * info.channels);
    int64_t framesRead = 0;
    while (ok && pcm.size() < maxValues && !(cancel && cancel->load(std::memory_order_relaxed))) {
        sf_count_t got = sf_readf_float(file, input.data(), chunkFrames);
        if (got <= 0) break;
        framesRead += got;
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = input.data() + f * info.channels;
            stereo[f * 2] = frame[0];
            stereo[f * 2 + 1] = info.channels > 1 ? frame[1] : frame[0];
        }
        if (converter) {
            ok = SDL_AudioStreamPut(converter, stereo.data(),
                                    static_cast<int>(got * 2 * sizeof(float))) == 0;
            drainConverter(converter, pcm);
        } else {
            const size_t at = pcm.size();
            pcm.resize(at + static_cast<size_t>(got) * 2);
            int16_t* out = pcm.data() + at;
            for (sf_count_t k = 0; k < got * 2; ++k) out[k] = toSample16(stereo[k]);
        }
    }
    if (ok && converter) {
        // The converter holds back the end of the signal for its filter, and a flush does not
        // give all of it: push silence through, then cut to the converted length.
        std::fill(stereo.begin(), stereo.end(), 0.0f);
        ok = SDL_AudioStreamPut(converter, stereo.data(),
                                static_cast<int>(stereo.size() * sizeof(float))) == 0 &&
             SDL_AudioStreamFlush(converter) == 0;
        drainConverter(converter, pcm);
        int64_t convertedFrames = framesRead * audioSampleRate / info.samplerate;
        if (pcm.size() > static_cast<size_t>(convertedFrames) * 2)
            pcm.resize(static_cast<size_t>(convertedFrames) * 2);
    }
    if (ok && sf_error(file) != SF_ERR_NO_ERROR) {
        ok = false;
        problem = "corrupt (" + plainReason(sf_strerror(file)) + ")";
    }
    if (ok && pcm.size() < maxValues) problem = truncationProblem(file, info, framesRead);
    if (converter) SDL_FreeAudioStream(converter);
    sf_close(file);
    if (pcm.size() > maxValues) pcm.resize(maxValues);
    pcm.resize(pcm.size() & ~size_t(1));
    return ok;
}

// Opens a sound file and checks its header: null, with problem saying why, when no stream can
// be made of it.
SNDFILE* openSoundFile(const char* path, SF_INFO& info, std::string& problem) {
    problem.clear();
    const int fd = openSoundDescriptor(path, problem);
    if (fd < 0) return nullptr;
    info = SF_INFO{};
    // SF_TRUE: libsndfile closes the descriptor in sf_close, and when it refuses the file.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        problem = "not a sound file (" + plainReason(sf_strerror(nullptr)) + ")";
        return nullptr;
    }
    problem = headerProblem(info);
    if (problem.empty()) return file;
    sf_close(file);
    return nullptr;
}

// Decodes into the stream on this thread, or on a worker when background is set and a thread
// can be had.
void decodeInto(Stream& stream, SNDFILE* file, const SF_INFO& info, bool background) {
    auto decode = [&stream, file, info] {
        stream.decodeOk = decodeOpened(file, info, maxAudioStreamSeconds, stream.pcm,
                                       stream.decodeProblem, &stream.cancelDecode);
        stream.decodeEnded.store(true, std::memory_order_release);
    };
    if (background) {
        try {
            stream.decoder = std::thread(decode);
            return;
        } catch (const std::system_error&) {
            // No thread to be had: decode here.
        }
    }
    decode();
    settleDecode(stream);
}

// openAudioStream and startAudioStream: the file is opened and its header checked here, the
// stream published, and its samples decoded here or on a worker.
AudioStream createStream(const char* path, std::string* problem, bool background) {
    if (problem) problem->clear();
    if (!audio.started || !path) return 0;
    int count = audio.streamCount.load();
    // A slot a closed stream left is taken before a new one.
    int slot = 0;
    while (slot < count && audio.streams[slot].load()) ++slot;
    if (slot >= maxStreams) return 0;
    SF_INFO info{};
    std::string openFailure;
    SNDFILE* file = openSoundFile(path, info, openFailure);
    if (!file) {
        if (problem) *problem = openFailure;
        return 0;
    }
    Stream* stream = new Stream;
    stream->path = path;
    decodeInto(*stream, file, info, background);
    // Publish the stream before the callback can count it. It is not playing, so the callback
    // leaves it alone until its decode is joined and it is started.
    audio.streams[slot].store(stream, std::memory_order_release);
    if (slot == count) audio.streamCount.store(count + 1, std::memory_order_release);
    return static_cast<AudioStream>(slot + 1);
}

// Bytes in memory as libsndfile's virtual file: reads, seeks and the length, never a write.
struct MemoryFile {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t at;
};

sf_count_t memoryLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& m = *static_cast<MemoryFile*>(user);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const sf_count_t from = whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.size : 0;
    // Offsets come from the file's own headers: a sum that would overflow is refused.
    if ((offset > 0 && from > std::numeric_limits<sf_count_t>::max() - offset) ||
        from + offset < 0)
        return -1;
    m.at = from + offset;  // past the end is allowed, as for a file; reads there give nothing
    return m.at;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    MemoryFile& m = *static_cast<MemoryFile*>(user);
    if (count <= 0 || m.at >= m.size) return 0;
    const sf_count_t n = std::min(count, m.size - m.at);
    std::memcpy(out, m.data + m.at, static_cast<size_t>(n));
    m.at += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

int64_t elapsedSince(const PlaySegment& segment, int64_t clockFrame) {
    return std::max<int64_t>(0, clockFrame - segment.clockFrame);
}

// Where the stream is by its play history (offline this is what is heard).
int64_t historyFrame(const Stream& stream, int64_t clockFrame) {
    if (stream.history.empty()) return 0;
    const PlaySegment& last = stream.history.back();
    return last.playing ? last.streamFrame + elapsedSince(last, clockFrame) : last.streamFrame;
}

// Whether the device's cursor is the position (Device, DummyDevice) rather than the history.
bool deviceLeads() { return audio.device && !audio.clocked; }

int64_t heardFrame(const Stream& stream) {
    int64_t estimate = historyFrame(stream, clockAudioFrame());
    if (!deviceLeads()) return estimate;
    // The device consumes at its own pace; what it hears lies at most a few buffers behind
    // what it has been given.
    int64_t cursor = stream.cursor.load();
    return std::clamp<int64_t>(estimate, cursor - 4 * audio.bufferFrames, cursor);
}

void record(Stream& stream, int64_t streamFrame, bool playing) {
    stream.history.push_back({clockAudioFrame(), streamFrame, playing});
}

bool prepareSpectrum() {
    if (spectrum.ready) return true;
    spectrum.input = fftwf_alloc_real(fftSize);
    spectrum.output = fftwf_alloc_complex(fftSize / 2 + 1);
    if (!spectrum.input || !spectrum.output) return false;
    // FFTW_ESTIMATE plans without measuring, so every run computes the same way.
    spectrum.plan = fftwf_plan_dft_r2c_1d(fftSize, spectrum.input, spectrum.output,
                                          FFTW_ESTIMATE);
    if (!spectrum.plan) return false;
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < fftSize; ++n)
        spectrum.window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * n / fftSize));
    spectrum.ready = true;
    return true;
}

}  // namespace

void selectAudioMode(AudioMode mode) { audio.mode = mode; }


bool startAudio() {
    if (audio.started) return true;
    if (audio.mode == AudioMode::Offline) {
        audio.started = true;
        return true;
    }
    const bool clocked = audio.mode == AudioMode::ClockedDevice;
    if (audio.mode == AudioMode::DummyDevice) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    audio.startProblem.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio.startProblem = std::string("no audio driver could be started (") + SDL_GetError() + ")";
        // Clocked, the show still runs on the clock; it is only not heard.
        audio.started = clocked;
        return clocked;
    }
    SDL_AudioSpec want{};
    want.freq = audioSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = deviceBufferFrames;
    want.callback = mixIntoDevice;
    SDL_AudioSpec have{};
    // Set before the callback thread starts, which is what orders it for that thread.
    audio.clocked = clocked;
    // No allowed changes: SDL converts to whatever the hardware takes.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        audio.startProblem = std::string("no audio device could be opened (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio.clocked = false;
        audio.started = clocked;
        return clocked;
    }
    audio.device = device;
    audio.bufferFrames = have.samples > 0 ? have.samples : deviceBufferFrames;
    SDL_PauseAudioDevice(device, 0);
    audio.started = true;
    return true;
}

std::string audioStartProblem() { return audio.startProblem; }

void closeAudio() {
    if (audio.device) {
        SDL_CloseAudioDevice(audio.device);  // returns after the last callback
        audio.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audio.clocked = false;
    audio.muted.store(false);
    int count = audio.streamCount.exchange(0);
    for (int i = 0; i < count; ++i) delete audio.streams[i].exchange(nullptr);
    audio.started = false;
}

AudioStream openAudioStream(const char* path, std::string* problem) {
    const AudioStream stream = createStream(path, problem, false);
    if (stream == 0) return 0;
    if (finishAudioStream(stream, problem) == AudioDecode::Decoded) return stream;
    closeAudioStream(stream);
    return 0;
}

AudioStream startAudioStream(const char* path, std::string* problem) {
    return createStream(path, problem, true);
}

bool isAudioStreamDecoded(AudioStream handle) {
    const Stream* stream = streamInTable(handle);
    return stream && (!stream->decoder.joinable() || stream->decodeEnded.load(std::memory_order_acquire));
}

AudioDecode finishAudioStream(AudioStream handle, std::string* problem) {
    if (problem) problem->clear();
    Stream* stream = findStream(handle);
    if (!stream) return AudioDecode::NoStream;
    if (problem) *problem = stream->decodeProblem;
    return stream->decodeOk ? AudioDecode::Decoded : AudioDecode::Failed;
}

bool decodeAudioBytes(const uint8_t* data, size_t size, std::vector<int16_t>& pcm,
                      int maxSeconds) {
    pcm.clear();
    if (!data || size > static_cast<size_t>(std::numeric_limits<sf_count_t>::max())) return false;
    MemoryFile memory{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    std::string problem;
    const bool ok = file && decodeOpened(file, info, maxSeconds, pcm, problem);
    if (!ok) pcm.clear();
    return ok;
}

void closeAudioStream(AudioStream handle) {
    // A decode still running is cancelled by the stream's destructor, not waited for whole.
    Stream* stream = streamInTable(handle);
    if (!stream) return;
    // The callback may be mixing the stream right now: take it out while the callback cannot
    // run, then free it.
    if (audio.device) SDL_LockAudioDevice(audio.device);
    audio.streams[handle - 1].store(nullptr, std::memory_order_release);
    if (audio.device) SDL_UnlockAudioDevice(audio.device);
    delete stream;
}

bool playAudioStream(AudioStream handle) {
    Stream* stream = findStream(handle);
    if (!stream) return false;
    if (stream->playing.load()) return true;
    int64_t from = deviceLeads() ? stream->cursor.load() : historyFrame(*stream, clockAudioFrame());
    stream->cursor.store(from);
    record(*stream, from, true);
    stream->playing.store(true, std::memory_order_release);
    return true;
}

bool setAudioStreamPosition(AudioStream handle, uint64_t bytePosition) {
    Stream* stream = findStream(handle);
    if (!stream) return false;
    uint64_t frame = bytePosition / audioBytesPerFrame;
    if (frame > static_cast<uint64_t>(stream->frames)) return false;
    stream->cursor.store(static_cast<int64_t>(frame), std::memory_order_release);
    record(*stream, static_cast<int64_t>(frame), stream->playing.load());
    return true;
}

void stopAudioStream(AudioStream handle) {
    Stream* stream = findStream(handle);
    if (!stream || !stream->playing.load()) return;
    stream->playing.store(false, std::memory_order_release);
    int64_t at = deviceLeads() ? stream->cursor.load() : historyFrame(*stream, clockAudioFrame());
    stream->cursor.store(at);
    record(*stream, at, false);
}

bool isAudioStreamPlaying(AudioStream handle) {
    Stream* stream = findStream(handle);
    return stream && stream->playing.load() && heardFrame(*stream) < stream->frames;
}

int64_t audioStreamPosition(AudioStream handle) {
    Stream* stream = findStream(handle);
    return stream ? heardFrame(*stream) : -1;
}

bool readAudioSpectrum(AudioStream handle, float* magnitudes) {
    Stream* stream = findStream(handle);
    if (!stream || !magnitudes || !prepareSpectrum()) return false;
    if (!stream->playing.load()) {
        std::fill(magnitudes, magnitudes + spectrumBandCount, 0.0f);
        return true;
    }
    const int64_t first = heardFrame(*stream) - fftSize;
    for (int n = 0; n < fftSize; ++n) {
        int64_t frame = first + n;
        float mono = 0.0f;
        if (frame >= 0 && frame < stream->frames) {
            const int16_t* s = stream->pcm.data() + frame * 2;
            mono = (static_cast<float>(s[0]) + static_cast<float>(s[1])) * (0.5f / 32768.0f);
        }
        spectrum.input[n] = mono * spectrum.window[n];
    }
    fftwf_execute(spectrum.plan);
    // A sine of amplitude A centred on a band gives A * N / 4 there through the Hann window.
    const float scale = 4.0f / fftSize;
    for (int k = 0; k < spectrumBandCount; ++k) {
        float re = spectrum.output[k][0];
        float im = spectrum.output[k][1];
        magnitudes[k] = std::sqrt(re * re + im * im) * scale;
    }
    return true;
}

bool audioStreamPcm(AudioStream handle, AudioPcm& pcm) {
    Stream* stream = findStream(handle);
    if (!stream) return false;
    pcm.samples = stream->pcm.data();
    pcm.frames = stream->frames;
    pcm.path = stream->path.c_str();
    return true;
}

int64_t clockAudioFrame() {
    const int64_t ticks = std::max<int64_t>(0, clockCounter());
    const int64_t frequency = clockFrequency();
    // Split so that ticks * 44100 cannot overflow.
    return (ticks / frequency) * audioSampleRate + (ticks % frequency) * audioSampleRate / frequency;
}

void renderAudio(int64_t firstFrame, int64_t frameCount, int16_t* out) {
    if (!out || frameCount <= 0) return;
    std::vector<int32_t> mix(static_cast<size_t>(frameCount) * 2, 0);
    const int64_t lastFrame = firstFrame + frameCount;
    const int count = audio.streamCount.load();
    for (int i = 0; i < count; ++i) {
        const Stream* stream = audio.streams[i].load();
        if (!stream) continue;
        const auto& history = stream->history;
        for (size_t k = 0; k < history.size(); ++k) {
            if (!history[k].playing) continue;
            int64_t segmentEnd = k + 1 < history.size() ? history[k + 1].clockFrame
                                                         : std::numeric_limits<int64_t>::max();
            int64_t from = std::max(history[k].clockFrame, firstFrame);
            int64_t to = std::min(segmentEnd, lastFrame);
            for (int64_t f = from; f < to; ++f) {
                int64_t source = history[k].streamFrame + (f - history[k].clockFrame);
                if (source < 0 || source >= stream->frames) continue;
                mix[(f - firstFrame) * 2] += stream->pcm[source * 2];
                mix[(f - firstFrame) * 2 + 1] += stream->pcm[source * 2 + 1];
            }
        }
    }
    for (size_t k = 0; k < mix.size(); ++k) out[k] = clip16(mix[k]);
}

void syncAudioDevice() {
    if (!audio.device || !audio.clocked) return;
    const int64_t clockFrame = clockAudioFrame();
    const int64_t tolerance = std::max<int64_t>(audioDeviceTolerance, 2 * audio.bufferFrames);
    const int count = audio.streamCount.load();
    for (int i = 0; i < count; ++i) {
        Stream* stream = audio.streams[i].load();
        // A stopped stream is not mixed; playAudioStream sets its cursor when it starts.
        if (!stream || !stream->playing.load()) continue;
        const int64_t heard = std::min(historyFrame(*stream, clockFrame), stream->frames);
        const int64_t cursor = stream->cursor.load();
        if (cursor < heard - tolerance || cursor > heard + tolerance)
            stream->cursor.store(heard, std::memory_order_release);
    }
}

void setAudioMuted(bool muted) { audio.muted.store(muted); }

int64_t audioDeviceCursor(AudioStream handle) {
    Stream* stream = findStream(handle);
    return stream ? stream->cursor.load() : -1;
}

}  // namespace platform
