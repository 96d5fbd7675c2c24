// The timeline picture: drawn with cairo from a layout and the show's media, written as PNG.
//
// Top to bottom: a title line, the time axis with the phrase times, the soundtrack's waveform
// (scaled to its peak), its spectrogram (log frequency, 40 Hz at the bottom to 22 kHz at the
// top; colours span the 66 dB below its loudest), a row of note-off ticks per MIDI track, a
// row per layer with each event as a labelled bar (an orange stripe along the bottom of a bar:
// an animator drives the event), the time axis again and a legend. Grid lines of beats, bars
// and phrases run through all of it.
#pragma once

#include "timeline/timeline_layout.h"
#include "timeline/timeline_media.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lamina {

struct TimelinePicture {
    std::string title;
    std::string legend;  // what the grid is, after the picture's own key
    std::vector<TimelineBar> bars;
    TimelineLayout layout;  // laid out from bars
    const Soundtrack* sound = nullptr;  // null: no waveform or spectrogram
    const MidiNotes* midi = nullptr;    // null: no note rows
    std::vector<size_t> midiTracks;     // the track of each MIDI row of the layout
};

// The stripe's colour, exactly: 8-bit red, green, blue.
constexpr uint8_t animatedMark[3] = {238, 107, 0};

// False with error set when the file cannot be written.
bool writeTimelinePng(const TimelinePicture& picture, const std::string& path, std::string& error);

}  // namespace lamina
