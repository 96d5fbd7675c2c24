// The show as the studio's timeline draws it: the object of GET /api/show (docs/studio.md),
// built from the compiled script, the names its TOML gives, and where its media lie.
//
// Pure functions of their arguments; any thread. Times are written at the precision the
// script holds them in (32-bit floats), as the shortest decimal that reads back as the same
// float, so 7.27 is written 7.27.
#pragma once

#include "live/script_names.h"
#include "timeline/timeline_media.h"

#include "script/demo_file.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace lamina::studio {

constexpr double defaultTempo = 120.0;  // beats per minute when neither the TOML nor MIDI says

// The beat grid the page draws, chosen as the live session chooses its own for the HUD and
// the beat keys, so both count the same bars.
struct ShowBeat {
    double tempo = defaultTempo;  // beats per minute
    double origin = 0.0;          // demo time of beat 0
};

// Tempo: the TOML's top-level `tempo`, else the MIDI file's own (midi may be null: none
// read), else defaultTempo. Origin: the start of the first event, in script order, that plays
// a midi-file effect, whether or not its text names a file; else 0.
ShowBeat showBeat(const Demo::DemoScript& script, const ScriptNames& names, const MidiNotes* midi);

// What the session knows about the show besides its script.
struct ShowFacts {
    std::string name;     // the TOML file's name, e.g. "show.toml"
    long revision = 0;    // reloads that compiled
    std::string sourceHash;  // of the TOML's bytes the script was compiled from (sourceHash())
    double end = 0.0;     // seconds: where the session's time line ends
    ShowBeat beat;
    // How long the soundtrack plays from its start, seconds; unknown until it is decoded
    // (then sound.duration is null).
    std::optional<double> soundSeconds;
};

// The /api/show object. Effects and events in script order; an event whose effect index
// names no effect has "effect": null, an effect id with no registered type "type_name": null.
// Names come from names, or "#i" for an effect (or the effect's name for an event) that it
// lacks. sound is null when no sound event names a file, midi when no MIDI event names one or
// midi is null (the file could not be read); midi lists every track of the file in order, so
// a track's place in it is its index in the sync channels and the status's bars. Markers are
// the names' [[marker]] tables, in file order.
nlohmann::json showJson(const Demo::DemoScript& script, const ScriptNames& names, const ShowFacts& facts,
                        const ShowMedia& media, const MidiNotes* midi);

// A 32-bit value as JSON: the shortest decimal that reads back as the same float (a whole
// number as an integer), or null when it is not finite.
nlohmann::json floatJson(float value);

}  // namespace lamina::studio
