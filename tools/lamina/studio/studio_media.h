// The soundtrack as the studio's page gets it: GET /api/waveform, /api/spectrogram.png and
// /api/sound (docs/studio.md), made once per sound file and placement and kept across reloads.
//
// Threads: every member is called on the main thread. Reading, decoding and analysis run on a
// thread of their own, started when the media change, and the main thread takes what it has
// made in poll(): first the file's bytes, then the rest. Until then each answers 503
// {"error":"not ready"}.
#pragma once

#include "studio/studio_server.h"
#include "timeline/timeline_media.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lamina::studio {

// The largest sound file read, bytes: ten minutes of 24-bit 96 kHz stereo fit.
constexpr size_t maxSoundFileBytes = 512u << 20;

// The waveform's grid: the finest of 1, 2 or 5 times a power of ten seconds (at least 1 ms)
// that covers the soundtrack in at most maxWaveformColumns columns (0.01 s for 219 s). The
// spectrogram takes a column per spectrogramStepFactor of them, so its columns start on
// waveform columns, and spectrogramRows rows.
constexpr int maxWaveformColumns = 40000;
constexpr int spectrogramStepFactor = 5;
constexpr int spectrogramRows = 128;
// The rows span spectrum bands 1 to 512 (43 Hz to 22050 Hz, nine octaves) on a logarithmic
// scale: row r from the bottom covers band positions 2^(9 r / 128) to 2^(9 (r + 1) / 128).
// Colours run from dark to bright over spectrogramFloorDb to 0 dB, where a full-scale sine
// at a band's centre reads 0 dB.
constexpr double spectrogramFloorDb = -90.0;

// The step, seconds, of the waveform's grid for a soundtrack spanning `seconds`.
double waveformStep(double seconds);

// "audio/ogg" for .ogg, "audio/wav" for .wav, "audio/flac" for .flac, "audio/mpeg" for .mp3
// (in any case), "application/octet-stream" for anything else.
std::string soundContentType(const std::string& path);

class StudioMedia {
public:
    enum class State {
        NoSound,    // no sound event names a file, or the file cannot be read
        Analysing,  // the file is being read, then its waveform and spectrogram made
        Ready,      // all three are there
        Failed,     // the file is served but does not decode
    };

    StudioMedia();
    // Cancels an analysis under way and waits for it, which is at most one slice of its work.
    ~StudioMedia();
    StudioMedia(const StudioMedia&) = delete;
    StudioMedia& operator=(const StudioMedia&) = delete;

    // After every reload. When the sound file's path, size or modification time or its
    // placement (start, position) differs from the last call's, starts a new analysis,
    // cancelling one under way; otherwise keeps what it has.
    void update(const ShowMedia& media);
    // Takes what the analysis has made so far. True when the state changed by it.
    bool poll();
    // Waits for the analysis under way, then takes it as poll() would. For tests, and for
    // callers that would rather block than answer 503.
    void wait();

    State state() const { return state_; }
    // How long the soundtrack plays from its start, seconds, once decoded.
    std::optional<double> soundSeconds() const;

    // {"start":S,"step":D,"spectrogram_step":D5,"low":[…],"high":[…]}, each value rounded to
    // 3 decimals; {} without a soundtrack or when it does not decode; 503 while analysing.
    ApiResponse waveform() const;
    // image/png, 404 without a soundtrack or when it does not decode; 503 while analysing.
    ApiResponse spectrogram() const;
    // The file's bytes with soundContentType; 404 without a soundtrack, 503 while reading.
    ApiResponse sound() const;

    struct Result {
        bool read = false;          // the file's bytes are in bytes
        std::shared_ptr<const std::string> bytes;
        bool decoded = false;
        double seconds = 0.0;       // heard from the start on
        std::string waveformJson;   // the body of waveform()
        std::string spectrogramPng; // the body of spectrogram()
    };

private:
    struct Key {
        std::string path;
        uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        double start = 0.0, position = 0.0;
        bool operator==(const Key& o) const {
            return path == o.path && size == o.size && modified == o.modified && start == o.start &&
                   position == o.position;
        }
    };
    struct Analysis;

    void take(Analysis& analysis);
    void reapRetired(bool wait);

    std::optional<Key> key_;  // of the media last given to update(); none before
    State state_ = State::NoSound;
    std::string contentType_;
    Result result_;
    std::unique_ptr<Analysis> running_;
    std::vector<std::unique_ptr<Analysis>> retired_;  // cancelled, not yet ended
};

}  // namespace lamina::studio
