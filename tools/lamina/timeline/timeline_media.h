// The show's soundtrack and MIDI file as the timeline picture shows them: found the way the
// player finds them, decoded and read by the player's own code, and reduced to what one
// pixel column of the picture holds.
#pragma once

#include "timeline/timeline_layout.h"

#include "script/demo_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lamina {

// Where the show's sound and MIDI files lie on the timeline. The first event, in file order,
// of a sound-file (48) or midi-file (49) effect whose text names a file counts.
struct ShowMedia {
    std::string soundPath;      // empty: no sound event names a file
    double soundStart = 0.0;    // demo time at which the stream starts playing
    double soundPosition = 0.0; // seconds into the file at soundStart
    std::string midiPath;       // empty: no MIDI event names a file
    double midiStart = 0.0;     // demo time of the file's time 0
    bool hasMidiEvent = false;
};

// Relative file names are taken from dataDir, as the player takes them from its working
// folder.
ShowMedia findShowMedia(const Demo::DemoScript& script, const std::string& dataDir);

struct Soundtrack {
    std::vector<float> mono;  // 44100 frames a second, (left + right) / 2, full scale 1
    double start = 0.0;       // demo time of mono[0]
};

// The mono mix of `frames` interleaved 16-bit stereo frames at 44100 Hz, mono[0] at demo time
// start.
Soundtrack monoSoundtrack(const int16_t* stereo, int64_t frames, double start);

// Decodes the file as the player does (the platform's offline audio, which it opens and
// closes again; not for a program that plays sound meanwhile). False when the file cannot be
// opened or decoded.
bool readSoundtrack(const ShowMedia& media, Soundtrack& out);

struct WaveColumn {
    float low = 0.0f, high = 0.0f;  // extremes of the samples in the column
    float rms = 0.0f;
};

// One entry per plot column of layout; columns without sound are zero.
std::vector<WaveColumn> waveformColumns(const Soundtrack& sound, const TimelineLayout& layout);

constexpr int spectrogramBands = 512;

// Per plot column, spectrogramBands magnitudes (column-major: column c at c * 512) computed
// as the player computes its spectrum: a 1024-frame Hann window ending at the time, FFTW, a
// sine of amplitude A at a band's centre reads A. Wide columns average up to four windows.
std::vector<float> spectrogramColumns(const Soundtrack& sound, const TimelineLayout& layout);

struct MidiNotes {
    std::vector<std::vector<float>> times;  // per track: the note-off times the player reads
    std::vector<std::string> names;         // per track: its name meta event, or empty
    double start = 0.0;                     // demo time of the file's time 0
    double tempo = 0.0;                     // beats per minute from the file
};

// Reads the file with the player's MIDI reader. False when it cannot be read.
bool readMidiNotes(const ShowMedia& media, MidiNotes& out);

// The tracks that get a row in the picture: those with a note-off, in order, at most
// maxMidiRows of them.
constexpr size_t maxMidiRows = 32;
std::vector<size_t> midiRowTracks(const MidiNotes& midi);

}  // namespace lamina
