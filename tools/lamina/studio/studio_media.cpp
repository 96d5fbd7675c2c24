#include "studio/studio_media.h"

#include "assets/image_codec.h"
#include "base/file_reader.h"
#include "platform/platform.h"
#include "studio/studio_show.h"
#include "timeline/timeline_layout.h"

#include <fftw3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace lamina::studio {
namespace {

// Columns analysed between two looks at the cancel flag: a cancelled analysis ends within
// one slice of a few milliseconds.
constexpr int waveformSlice = 4096;
constexpr int spectrogramSlice = 256;
constexpr double spectrogramOctaves = 9.0;  // bands 1 to 512

ApiResponse errorResponse(int status, const char* error) {
    return {status, "application/json", nlohmann::json{{"error", error}}.dump()};
}

// The layout of columns [first, last) of a grid of `step` seconds from `start`: only the
// time range and the plot's columns matter to the media reductions.
TimelineLayout gridSlice(double start, double step, int first, int last) {
    TimelineLayout layout;
    layout.from = start + first * step;
    layout.to = start + last * step;
    layout.plotLeft = 0.0;
    layout.plotRight = last - first;
    layout.width = last - first;
    return layout;
}

// Three decimals; whole values (most often the silence's 0) as integers to keep it short.
nlohmann::json rounded(float value) {
    const double r = std::round(static_cast<double>(value) * 1000.0) / 1000.0 + 0.0;  // no -0
    if (r == std::trunc(r)) return static_cast<int64_t>(r);
    return r;
}

struct Colour {
    double at;
    double r, g, b;
};

// Dark to bright: black, violet, red, orange, pale yellow. The sum of the channels rises
// along the whole map, so brighter is louder.
const Colour colourMap[] = {{0.00, 0, 0, 4},      {0.25, 40, 11, 84},   {0.50, 159, 42, 99},
                            {0.75, 245, 125, 21}, {1.00, 252, 255, 164}};

void colourOf(float magnitude, uint8_t* rgb) {
    const double db = 20.0 * std::log10(std::max(static_cast<double>(magnitude), 1e-9));
    const double t = std::clamp((db - spectrogramFloorDb) / -spectrogramFloorDb, 0.0, 1.0);
    size_t i = 1;
    while (i + 1 < std::size(colourMap) && colourMap[i].at < t) ++i;
    const Colour& a = colourMap[i - 1];
    const Colour& b = colourMap[i];
    const double f = (t - a.at) / (b.at - a.at);
    rgb[0] = static_cast<uint8_t>(std::lround(a.r + (b.r - a.r) * f));
    rgb[1] = static_cast<uint8_t>(std::lround(a.g + (b.g - a.g) * f));
    rgb[2] = static_cast<uint8_t>(std::lround(a.b + (b.b - a.b) * f));
}

// For each row from the bottom, the spectrum bands it takes its value from (the loudest of
// them): those whose centre lies in the row's range, or else the one nearest its middle.
std::vector<std::pair<int, int>> rowBands() {
    std::vector<std::pair<int, int>> rows(spectrogramRows);
    auto position = [](double row) { return std::pow(2.0, spectrogramOctaves * row / spectrogramRows); };
    for (int r = 0; r < spectrogramRows; ++r) {
        const double low = position(r), high = position(r + 1);
        int first = static_cast<int>(std::ceil(low));
        int last = static_cast<int>(std::ceil(high)) - 1;  // centres below high
        if (last < first) first = last = static_cast<int>(std::lround(std::sqrt(low * high)));
        rows[static_cast<size_t>(r)] = {std::min(first, spectrogramBands - 1), std::min(last, spectrogramBands - 1)};
    }
    return rows;
}

// 1, 2 or 5 times a power of ten, seconds. Divided rather than multiplied by a power below
// one, so a step is the double nearest its decimal (0.01, not 0.010000000000000002), and so is
// a whole multiple of it (0.05 for five times 0.01).
struct GridStep {
    int mantissa = 1;
    int exponent = 0;
    double times(int factor) const {
        const double m = static_cast<double>(mantissa) * factor;
        return exponent < 0 ? m / std::pow(10.0, -exponent) : m * std::pow(10.0, exponent);
    }
};

GridStep gridStep(double seconds) {
    static const int mantissas[] = {1, 2, 5};
    // Finite spans end the loop long before a double's largest power of ten.
    for (int exponent = -3; exponent < 300; ++exponent)
        for (int m : mantissas) {
            const GridStep step{m, exponent};
            if (seconds / step.times(1) <= maxWaveformColumns) return step;
        }
    return {1, 300};
}

// Everything made from the file's bytes into out; decoded stays false when they do not decode
// or the analysis was cancelled.
void analyse(const std::string& bytes, double soundStart, double soundPosition, const std::atomic<bool>& cancel,
             StudioMedia::Result& out) {
    // A start the script gives as inf or NaN places the sound nowhere on the time line.
    if (!std::isfinite(soundStart)) return;
    Soundtrack sound;
    {
        std::vector<int16_t> pcm;
        if (!platform::decodeAudioBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm))
            return;
        // Only what plays: from soundPosition into the file on, at soundStart.
        const int64_t frames = static_cast<int64_t>(pcm.size() / 2);
        const double place = std::clamp(soundPosition * platform::audioSampleRate, 0.0, static_cast<double>(frames));
        const int64_t skip = std::isfinite(place) ? std::llround(place) : 0;
        sound = monoSoundtrack(pcm.data() + 2 * skip, frames - skip, soundStart);
    }
    if (cancel.load()) return;
    out.seconds = static_cast<double>(sound.mono.size()) / platform::audioSampleRate;

    // The grid starts at demo time 0, or where the sound starts when that is earlier.
    const double gridStart = std::min(0.0, soundStart);
    const double span = std::max(soundStart + out.seconds - gridStart, 1e-3);
    const GridStep grid = gridStep(span);
    const double step = grid.times(1);
    const int columns = std::max(1, static_cast<int>(std::ceil(span / step - 1e-9)));
    nlohmann::json low = nlohmann::json::array(), high = nlohmann::json::array();
    for (int first = 0; first < columns; first += waveformSlice) {
        if (cancel.load()) return;
        const int last = std::min(columns, first + waveformSlice);
        for (const WaveColumn& c : waveformColumns(sound, gridSlice(gridStart, step, first, last))) {
            low.push_back(rounded(c.low));
            high.push_back(rounded(c.high));
        }
    }

    const double spectrogramStep = grid.times(spectrogramStepFactor);
    const int spectrogramColumnCount = std::max(1, static_cast<int>(std::ceil(span / spectrogramStep - 1e-9)));
    const std::vector<std::pair<int, int>> rows = rowBands();
    assets::Image picture(spectrogramColumnCount, spectrogramRows, 3);
    for (int first = 0; first < spectrogramColumnCount; first += spectrogramSlice) {
        if (cancel.load()) return;
        const int last = std::min(spectrogramColumnCount, first + spectrogramSlice);
        const std::vector<float> bands = spectrogramColumns(sound, gridSlice(gridStart, spectrogramStep, first, last));
        for (int c = first; c < last; ++c) {
            const float* column = bands.data() + static_cast<size_t>(c - first) * spectrogramBands;
            for (int r = 0; r < spectrogramRows; ++r) {
                const auto [b0, b1] = rows[static_cast<size_t>(r)];
                const float loudest = *std::max_element(column + b0, column + b1 + 1);
                colourOf(loudest, picture.at(c, spectrogramRows - 1 - r));  // low rows at the bottom
            }
        }
    }
    if (cancel.load()) return;
    try {
        const std::vector<uint8_t> png = assets::encodePng(picture);
        out.spectrogramPng.assign(png.begin(), png.end());
    } catch (const std::exception&) {
        return;
    }

    out.waveformJson = nlohmann::json{{"start", floatJson(static_cast<float>(gridStart))},
                                      {"step", step},
                                      {"spectrogram_step", spectrogramStep},
                                      {"low", std::move(low)},
                                      {"high", std::move(high)}}
                           .dump();
    out.decoded = true;
}

}  // namespace

double waveformStep(double seconds) { return gridStep(seconds).times(1); }

std::string soundContentType(const std::string& path) {
    static const struct {
        const char* extension;
        const char* type;
    } types[] = {{".ogg", "audio/ogg"}, {".wav", "audio/wav"}, {".flac", "audio/flac"}, {".mp3", "audio/mpeg"}};
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& t : types)
        if (extension == t.extension) return t.type;
    return "application/octet-stream";
}

struct StudioMedia::Analysis {
    std::atomic<bool> cancel{false};
    // Each set once result's fields up to it are written: result.read and result.bytes, then
    // the rest, after which the thread ends.
    std::atomic<bool> read{false};
    std::atomic<bool> done{false};
    Result result;
    std::thread thread;
};

StudioMedia::StudioMedia() {
    // The analysis plans FFTs on its thread while the session's spectrum may plan on the
    // main one; FFTW's planner is only safe from several threads once told to be.
    static std::once_flag planner;
    std::call_once(planner, [] { fftwf_make_planner_thread_safe(); });
}

StudioMedia::~StudioMedia() {
    if (running_) {
        running_->cancel.store(true);
        retired_.push_back(std::move(running_));
    }
    reapRetired(true);
}

void StudioMedia::update(const ShowMedia& media) {
    Key key;
    key.path = media.soundPath;
    key.start = media.soundStart;
    key.position = media.soundPosition;
    std::error_code error;
    if (!key.path.empty()) {
        key.size = std::filesystem::file_size(key.path, error);
        if (error) key.size = 0;
        key.modified = std::filesystem::last_write_time(key.path, error);
        if (error) key.modified = {};
    }
    reapRetired(false);
    if (key_ && *key_ == key) return;
    key_ = key;

    if (running_) {
        running_->cancel.store(true);
        retired_.push_back(std::move(running_));
    }
    state_ = State::NoSound;
    result_ = Result();
    contentType_.clear();
    if (key.path.empty() || key.size == 0) return;

    contentType_ = soundContentType(key.path);
    state_ = State::Analysing;
    running_ = std::make_unique<Analysis>();
    Analysis* analysis = running_.get();  // outlives the thread: joined before it is freed
    auto work = [analysis, path = key.path, start = key.start, position = key.position] {
        Result& result = analysis->result;
        // Nothing may leave the thread: memory running out for a long file fails this file.
        try {
            // Off the main thread, so not through the reader that tells the loaders' observer.
            std::vector<uint8_t> bytes;
            if (Demo::readFileBytesUnobserved(path.c_str(), bytes, maxSoundFileBytes) == Demo::FileRead::Ok) {
                result.bytes = std::make_shared<const std::string>(bytes.begin(), bytes.end());
                result.read = true;
            }
        } catch (const std::exception&) {
            result = Result();
        }
        analysis->read.store(true, std::memory_order_release);
        if (result.read) {
            try {
                analyse(*result.bytes, start, position, analysis->cancel, result);
            } catch (const std::exception&) {
                result.decoded = false;
                result.waveformJson.clear();
                result.spectrogramPng.clear();
            }
        }
        analysis->done.store(true, std::memory_order_release);
    };
    try {
        analysis->thread = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the analysis runs here, once, rather than never.
        work();
    }
}

bool StudioMedia::poll() {
    reapRetired(false);
    if (!running_) return false;
    if (running_->done.load(std::memory_order_acquire)) {
        wait();
        return true;
    }
    // The bytes before the analysis: the page can play the sound meanwhile.
    if (!result_.read && running_->read.load(std::memory_order_acquire) && running_->result.read) {
        result_.read = true;
        result_.bytes = running_->result.bytes;
        return true;
    }
    return false;
}

void StudioMedia::wait() {
    if (!running_) return;
    if (running_->thread.joinable()) running_->thread.join();
    take(*running_);
    running_.reset();
}

void StudioMedia::take(Analysis& analysis) {
    result_ = std::move(analysis.result);
    state_ = result_.decoded ? State::Ready : result_.read ? State::Failed : State::NoSound;
}

void StudioMedia::reapRetired(bool wait) {
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (wait || (*it)->done.load(std::memory_order_acquire)) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<double> StudioMedia::soundSeconds() const {
    if (state_ != State::Ready) return std::nullopt;
    return result_.seconds;
}

ApiResponse StudioMedia::waveform() const {
    if (state_ == State::Analysing) return errorResponse(503, "not ready");
    if (state_ != State::Ready) return {200, "application/json", "{}"};
    return {200, "application/json", result_.waveformJson};
}

ApiResponse StudioMedia::spectrogram() const {
    if (state_ == State::Analysing) return errorResponse(503, "not ready");
    if (state_ != State::Ready) return errorResponse(404, "no soundtrack");
    return {200, "image/png", result_.spectrogramPng};
}

ApiResponse StudioMedia::sound() const {
    if (result_.read) return {200, contentType_, *result_.bytes};
    if (state_ == State::Analysing) return errorResponse(503, "not ready");
    return errorResponse(404, "no soundtrack");
}

}  // namespace lamina::studio
