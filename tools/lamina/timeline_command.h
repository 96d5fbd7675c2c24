// lamina script timeline SHOW.toml|demo.demo --png OUT.png [--data DIR] [--from A --to B]
//   [--width W]: the show's timeline as a picture, with its soundtrack and MIDI notes.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace lamina {

struct TimelineOptions {
    std::string input;  // a TOML script (by its .toml ending) or a demo file
    std::string png;
    std::string data;   // the folder the show's file names are relative to; empty: the input's folder
    std::optional<double> from, to;  // seconds; default: 0 to the end of the last event
    int width = 1600;
};

// Draws the picture. Returns 0 when it is written, also when the soundtrack or the MIDI file
// cannot be read (one stderr line names each); 1 with one stderr line for input that does
// not load, bad options, or a PNG that cannot be written.
int drawShowTimeline(const TimelineOptions& options);

// Adds the `timeline` verb to `lamina script`.
void addTimelineVerb(CLI::App& script);

}  // namespace lamina
