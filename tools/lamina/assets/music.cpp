/*
 * Renders a score to interleaved stereo by parsing its MIDI bytes, placing the events on a sample
 * timeline and feeding them to a FluidSynth synthesizer. Audio is rendered up to an event's sample
 * before the event is sent, so the sorted list alone decides the timing. The result then has its
 * tail folded or faded, its DC offset filtered out and its peak scaled. Scaling has to come last
 * because the earlier steps change the levels.
 */
#include "assets/music.h"

#include "audio/midi_file.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace lamina::assets {

std::string defaultSoundfont() { return "/usr/share/sounds/sf2/TimGM6mb.sf2"; }

namespace {

// The pointer refers into the parsed file's event vectors, so that file must outlive the list and
// stay unmodified. Track and index serve to break ties.
struct TimedEvent {
    int64_t sample;
    size_t track, index;
    const Demo::MidiEvent* event;
};

void quiet(int, const char*, void*) {}

}  // namespace

std::vector<float> renderScore(const CompiledScore& score, const std::string& soundfont, double limitSeconds) {
    // The music follows the events as the player reads them, so its notes and the sync
    // channels the player derives from the same file cannot drift apart.
    Demo::MidiFile midi;
    midi.parse(score.midi.data(), score.midi.size());
    if (!midi.standardHeader) throw std::runtime_error("the score's MIDI file has no MIDI header");

    std::vector<TimedEvent> events;
    for (size_t t = 0; t < midi.tracks.size(); ++t)
        for (size_t i = 0; i < midi.tracks[t].events.size(); ++i) {
            const Demo::MidiEvent& e = midi.tracks[t].events[i];
            // Rounds to the nearest sample: 0.5 seconds becomes sample 22050.
            events.push_back({std::llround(e.secondsFromStart * audioRate), t, i, &e});
        }
    // Events on the same sample play in track order, then in file order, which preserves the
    // releases-before-attacks order within a track.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        if (a.sample != b.sample) return a.sample < b.sample;
        return std::tie(a.track, a.index) < std::tie(b.track, b.index);
    });

    fluid_set_log_function(FLUID_INFO, quiet, nullptr);
    fluid_set_log_function(FLUID_DBG, quiet, nullptr);
    fluid_set_log_function(FLUID_WARN, quiet, nullptr);
    // Declared before the synth so that it is destroyed after it; the synth must not outlive its
    // settings.
    std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(new_fluid_settings(), delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", audioRate);
    fluid_settings_setnum(settings.get(), "synth.gain", score.render.gain);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(settings.get(), "synth.polyphony", 256);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 1);
    fluid_settings_setnum(settings.get(), "synth.reverb.room-size", score.render.reverbRoom);
    fluid_settings_setnum(settings.get(), "synth.reverb.damp", score.render.reverbDamp);
    fluid_settings_setnum(settings.get(), "synth.reverb.width", score.render.reverbWidth);
    fluid_settings_setnum(settings.get(), "synth.reverb.level", score.render.reverbLevel);
    fluid_settings_setnum(settings.get(), "synth.chorus.level", score.render.chorusLevel);
    std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(new_fluid_synth(settings.get()), delete_fluid_synth);
    if (!synth || fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED)
        throw std::runtime_error("cannot load the soundfont " + soundfont);

    const double music = score.musicSeconds;
    double total = score.render.loop ? music + score.render.tailSeconds : music + score.render.tailSeconds;
    // A limit can only shorten the render; zero or less means no limit.
    if (limitSeconds > 0) total = std::min(total, limitSeconds);
    const auto frames = static_cast<size_t>(std::llround(total * audioRate));
    std::vector<float> left(frames), right(frames);

    size_t done = 0, next = 0;
    // Renders in blocks of at most 4096 frames and remembers its position in done. A target
    // already reached renders nothing, so several events on one sample are sent back to back.
    auto renderUpTo = [&](size_t until) {
        while (done < until) {
            const int n = static_cast<int>(std::min<size_t>(until - done, 4096));
            fluid_synth_write_float(synth.get(), n, left.data(), static_cast<int>(done), 1, right.data(),
                                    static_cast<int>(done), 1);
            done += static_cast<size_t>(n);
        }
    };
    for (; next < events.size(); ++next) {
        const TimedEvent& te = events[next];
        // The list is sorted, so every later event would also fall outside the render.
        if (te.sample >= static_cast<int64_t>(frames)) break;
        renderUpTo(static_cast<size_t>(std::max<int64_t>(0, te.sample)));
        const Demo::MidiEvent& e = *te.event;
        fluid_synth_t* s = synth.get();
        // Aftertouch (10 and 13) and kind 15 events fall to the default and do not reach the
        // synth.
        switch (e.kind) {
        case 8: fluid_synth_noteoff(s, e.channel, e.data1); break;
        case 9:
            if (e.data2 == 0) fluid_synth_noteoff(s, e.channel, e.data1);
            else fluid_synth_noteon(s, e.channel, e.data1, e.data2);
            break;
        case 11: fluid_synth_cc(s, e.channel, e.data1, e.data2); break;
        case 12: fluid_synth_program_change(s, e.channel, e.data1); break;
        // Joins two 7-bit halves, low one first: data1 0 and data2 64 give 8192, the centre
        // position.
        case 14: fluid_synth_pitch_bend(s, e.channel, e.data1 | (e.data2 << 7)); break;
        default: break;
        }
    }
    // Lets the last notes and the reverb ring out to the end of the buffer.
    renderUpTo(frames);

    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        out[i * 2] = left[i];
        out[i * 2 + 1] = right[i];
    }
    if (score.render.loop && limitSeconds <= 0) {
        // Fold the tail back onto the start: the file then loops without a break in the reverb.
        const auto musicFrames = static_cast<size_t>(std::llround(music * audioRate));
        // With 10 seconds of music and a 2 second tail, frames 441000 to 529199 are added onto
        // frames 0 to 88199.
        for (size_t i = musicFrames; i < frames; ++i) {
            out[(i - musicFrames) * 2] += out[i * 2];
            out[(i - musicFrames) * 2 + 1] += out[i * 2 + 1];
        }
        out.resize(musicFrames * 2);
    } else if (limitSeconds <= 0) {
        // Fade the last half second of the tail so the file ends in silence.
        const size_t fade = std::min<size_t>(frames, audioRate / 2);
        // Counts backwards from the end: the last frame is multiplied by 0 and the gain rises
        // towards 1 at the start of the fade.
        for (size_t i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / static_cast<float>(fade);
            out[(frames - 1 - i) * 2] *= g;
            out[(frames - 1 - i) * 2 + 1] *= g;
        }
    }
    // Remove the soundfont's small DC offset (a one-pole high-pass near 8 Hz), so the lowest
    // spectrum band follows the music rather than a constant.
    float previousIn[2] = {0, 0}, previousOut[2] = {0, 0};
    // Follows from 1 - 2π · 8 / 44100, about 0.99886.
    const float pole = 0.99886f;
    for (size_t i = 0; i < out.size(); ++i) {
        // Samples alternate left and right, so each channel needs its own filter history.
        const size_t c = i & 1;
        // A constant input has no difference from one sample to the next, so its output shrinks by
        // the pole each step and dies away.
        const float y = out[i] - previousIn[c] + pole * previousOut[c];
        previousIn[c] = out[i];
        previousOut[c] = y;
        out[i] = y;
    }
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    // Silence is left as it is, since scaling it would divide by zero. A measured peak of 0.5 with
    // a target of 0.9 gives a gain of 1.8.
    if (peak > 0) {
        const auto gain = static_cast<float>(score.render.peak / peak);
        for (float& v : out) v *= gain;
    }
    return out;
}

}  // namespace lamina::assets
