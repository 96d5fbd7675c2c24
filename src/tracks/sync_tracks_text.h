// The parameter text of a sync-tracks effect, one setting per line:
//
//   Track=camera:zoom       one line per track, in channel order; any name without CR or LF
//   Rows Per Beat=8         optional, 8 when not given
//   Tempo=132               beats per minute; the script compiler writes the show's tempo here
//                           when the line is missing
//   Channel=1024            optional: the first track's sync channel (the rest follow it)
//
// The compiler reads it to turn track names into channels, the effect to play the tracks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Demo {

constexpr double defaultRowsPerBeat = 8.0;

struct SyncTracksText {
    std::vector<std::string> tracks;
    double rowsPerBeat = defaultRowsPerBeat;
    std::optional<double> tempo;  // beats per minute
    int32_t firstChannel = 0;     // set to firstTrackChannel when no line gives it
    std::vector<std::string> problems;  // one sentence per bad line; the rest is still read

    // Rows a second of local time moves; 0 without a tempo.
    double rowsPerSecond() const { return tempo ? *tempo / 60.0 * rowsPerBeat : 0.0; }
};

SyncTracksText parseSyncTracksText(const std::string& text);

}  // namespace Demo
