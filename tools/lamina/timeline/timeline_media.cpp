#include "timeline/timeline_media.h"

#include "audio/midi_file.h"
#include "platform/platform.h"
#include "script/find_param.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace lamina {
namespace {

constexpr int32_t soundFileType = 48, midiFileType = 49;
constexpr int fftSize = 1024;

// The value of key in an effect's text as the effect reads it, or "" when the key is absent
// (checked first: the lookup reports a missing key as an error message).
std::string fileNamed(const std::string& text, const char* key) {
    if (text.find(key) == std::string::npos) return "";
    std::string value = Demo::findParam(text.c_str(), key);
    return value.c_str();  // the effects read the value as a C string
}

std::string inFolder(const std::string& dataDir, const std::string& name) {
    const std::filesystem::path path(name);
    if (path.is_absolute() || dataDir.empty()) return name;
    return (std::filesystem::path(dataDir) / path).string();
}

// The plot column c covers demo times [time(c), time(c + 1)); as sample frames of the sound.
std::pair<double, double> columnFrames(const Soundtrack& sound, const TimelineLayout& layout, int c) {
    const double rate = platform::audioSampleRate;
    return {(layout.time(layout.plotLeft + c) - sound.start) * rate,
            (layout.time(layout.plotLeft + c + 1) - sound.start) * rate};
}

}  // namespace

ShowMedia findShowMedia(const Demo::DemoScript& script, const std::string& dataDir) {
    ShowMedia media;
    bool soundFound = false;
    for (const Demo::TimelineEvent& e : script.events) {
        if (e.effectIndex < 0 || static_cast<size_t>(e.effectIndex) >= script.effects.size()) continue;
        const Demo::EffectEntry& effect = script.effects[static_cast<size_t>(e.effectIndex)];
        if (effect.typeId == soundFileType && !soundFound) {
            std::string name = fileNamed(effect.text, "Sound file");
            if (name.empty()) continue;
            soundFound = true;
            media.soundPath = inFolder(dataDir, name);
            media.soundStart = e.start;
            // The effect starts its stream at its event's start, at params[0] minus the start
            // (it subtracts the start from a time that is already event-local); a negative
            // place leaves the stream at its beginning.
            const double place = static_cast<double>(e.params[0]) - static_cast<double>(e.start);
            media.soundPosition = place >= 0.0 ? place : 0.0;
        } else if (effect.typeId == midiFileType && !media.hasMidiEvent) {
            std::string name = fileNamed(effect.text, "MIDI File");
            if (name.empty()) continue;
            media.hasMidiEvent = true;
            media.midiPath = inFolder(dataDir, name);
            media.midiStart = e.start;
        }
    }
    return media;
}

Soundtrack monoSoundtrack(const int16_t* stereo, int64_t frames, double start) {
    Soundtrack out;
    out.mono.resize(static_cast<size_t>(std::max<int64_t>(0, frames)));
    for (int64_t i = 0; i < frames; ++i)
        out.mono[static_cast<size_t>(i)] =
            (static_cast<float>(stereo[2 * i]) + static_cast<float>(stereo[2 * i + 1])) * (0.5f / 32768.0f);
    out.start = start;
    return out;
}

bool readSoundtrack(const ShowMedia& media, Soundtrack& out) {
    out = Soundtrack();
    if (media.soundPath.empty()) return false;
    platform::selectAudioMode(platform::AudioMode::Offline);
    if (!platform::startAudio()) return false;
    platform::AudioPcm pcm{};
    const platform::AudioStream stream = platform::openAudioStream(media.soundPath.c_str());
    const bool ok = stream != 0 && platform::audioStreamPcm(stream, pcm);
    if (ok) out = monoSoundtrack(pcm.samples, pcm.frames, media.soundStart - media.soundPosition);
    platform::closeAudio();
    return ok;
}

std::vector<WaveColumn> waveformColumns(const Soundtrack& sound, const TimelineLayout& layout) {
    std::vector<WaveColumn> columns(static_cast<size_t>(std::max(0, layout.columns())));
    const double frames = static_cast<double>(sound.mono.size());
    for (int c = 0; c < layout.columns(); ++c) {
        auto [a, b] = columnFrames(sound, layout, c);
        // Wholly before or after the sound: silence (clamping would read its first or last frame).
        if (b <= 0.0 || a >= frames) continue;
        const double first = std::clamp(std::floor(a), 0.0, frames);
        const double last = std::clamp(std::max(std::floor(b), first + 1), 0.0, frames);
        if (last <= first) continue;
        WaveColumn& column = columns[static_cast<size_t>(c)];
        column.low = column.high = sound.mono[static_cast<size_t>(first)];
        double sum = 0.0;
        for (size_t i = static_cast<size_t>(first); i < static_cast<size_t>(last); ++i) {
            const float s = sound.mono[i];
            column.low = std::min(column.low, s);
            column.high = std::max(column.high, s);
            sum += static_cast<double>(s) * s;
        }
        column.rms = static_cast<float>(std::sqrt(sum / (last - first)));
    }
    return columns;
}

std::vector<float> spectrogramColumns(const Soundtrack& sound, const TimelineLayout& layout) {
    const int count = std::max(0, layout.columns());
    std::vector<float> out(static_cast<size_t>(count) * spectrogramBands, 0.0f);
    if (sound.mono.empty() || count == 0) return out;
    float* input = fftwf_alloc_real(fftSize);
    fftwf_complex* output = fftwf_alloc_complex(fftSize / 2 + 1);
    // FFTW_ESTIMATE plans without measuring, as the player's spectrum does.
    fftwf_plan plan = input && output ? fftwf_plan_dft_r2c_1d(fftSize, input, output, FFTW_ESTIMATE) : nullptr;
    if (!plan) {
        fftwf_free(input);
        fftwf_free(output);
        return out;
    }
    const double pi = 3.14159265358979323846;
    std::vector<float> window(fftSize);
    for (int n = 0; n < fftSize; ++n) window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * n / fftSize));
    const int64_t frames = static_cast<int64_t>(sound.mono.size());

    for (int c = 0; c < count; ++c) {
        auto [a, b] = columnFrames(sound, layout, c);
        if (b <= 0 || a - fftSize >= static_cast<double>(frames)) continue;
        const int windows = static_cast<int>(std::clamp(std::floor((b - a) / fftSize), 1.0, 4.0));
        float* column = out.data() + static_cast<size_t>(c) * spectrogramBands;
        for (int w = 0; w < windows; ++w) {
            const int64_t end = static_cast<int64_t>(std::floor(a + (b - a) * (w + 1) / windows));
            for (int n = 0; n < fftSize; ++n) {
                const int64_t frame = end - fftSize + n;
                input[n] = frame >= 0 && frame < frames ? sound.mono[static_cast<size_t>(frame)] * window[n] : 0.0f;
            }
            fftwf_execute(plan);
            for (int k = 0; k < spectrogramBands; ++k) {
                const float re = output[k][0], im = output[k][1];
                column[k] += std::sqrt(re * re + im * im) * (4.0f / fftSize) / windows;
            }
        }
    }
    fftwf_destroy_plan(plan);
    fftwf_free(input);
    fftwf_free(output);
    return out;
}

bool readMidiNotes(const ShowMedia& media, MidiNotes& out) {
    out = MidiNotes();
    if (media.midiPath.empty()) return false;
    const Demo::MidiFile midi(media.midiPath.c_str());
    if (!midi.headerRead) return false;
    out.times = midi.noteTimes;
    out.start = media.midiStart;
    out.tempo = midi.tempo > 0 ? 60e6 / midi.tempo : 0.0;
    for (const Demo::MidiTrack& track : midi.tracks) {
        std::string name;
        for (const Demo::MidiEvent& e : track.events)
            if (e.kind == 0xF && e.channel == 0xF && e.data1 == 0x03) {
                for (uint8_t ch : e.metaData) name += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?';
                break;
            }
        out.names.push_back(name.substr(0, 24));
    }
    return true;
}

std::vector<size_t> midiRowTracks(const MidiNotes& midi) {
    std::vector<size_t> rows;
    for (size_t t = 0; t < midi.times.size() && rows.size() < maxMidiRows; ++t)
        if (!midi.times[t].empty()) rows.push_back(t);
    return rows;
}

}  // namespace lamina
