// `lamina midi notes`: the note-off times of every track, read exactly as the player reads
// them (the same reader, the same 4096-event limit, the same float seconds).
#include "commands.h"

#include "audio/midi_file.h"
#include "base/file_problem.h"
#include "base/file_reader.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace lamina {
namespace {

void printText(const Demo::MidiFile& midi) {
    for (size_t i = 0; i < midi.noteTimes.size(); ++i) {
        std::printf("track %zu:", i);
        for (float time : midi.noteTimes[i]) std::printf(" %.9g", time);
        std::printf("\n");
    }
}

void printJson(const Demo::MidiFile& midi) {
    std::printf("{\"tracks\": [");
    for (size_t i = 0; i < midi.noteTimes.size(); ++i) {
        std::printf("%s{\"noteOffs\": [", i ? ", " : "");
        const auto& times = midi.noteTimes[i];
        for (size_t k = 0; k < times.size(); ++k) std::printf("%s%.9g", k ? ", " : "", times[k]);
        std::printf("]}");
    }
    std::printf("]}\n");
}

void runNotes(const std::string& path, bool json) {
    int probe = -1;
    const Demo::FileRead opened = Demo::openFileForReading(path.c_str(), probe);
    if (opened == Demo::FileRead::CannotOpen) {
        std::fprintf(stderr, "lamina midi notes: cannot open %s\n", path.c_str());
        throw CLI::RuntimeError(1);
    }
    if (opened != Demo::FileRead::Ok) {
        std::fprintf(stderr, "lamina midi notes: %s: %s\n", path.c_str(),
                     Demo::fileReadProblem(opened, 0, Demo::maxMidiFileBytes).c_str());
        throw CLI::RuntimeError(1);
    }
    ::close(probe);
    Demo::MidiFile midi(path.c_str());
    if (!midi.headerRead) {
        std::fprintf(stderr,
                     "lamina midi notes: %s: not readable as a MIDI file (shorter than its "
                     "14-byte header, or larger than %zu bytes)\n",
                     path.c_str(), Demo::maxMidiFileBytes);
        throw CLI::RuntimeError(1);
    }
    if (!midi.standardHeader) {
        std::fprintf(stderr, "lamina midi notes: %s: not a Standard MIDI File (no MThd header)\n",
                     path.c_str());
        throw CLI::RuntimeError(1);
    }
    if (midi.trackCount >= Demo::syncedTrackCount)
        std::fprintf(stderr,
                     "lamina midi notes: %s: %d tracks; tracks from %d on drive no channels\n",
                     path.c_str(), midi.trackCount, Demo::syncedTrackCount);
    json ? printJson(midi) : printText(midi);
}

}  // namespace

void addMidiCommand(CLI::App& lamina) {
    CLI::App* midi = lamina.add_subcommand("midi", "Inspect Standard MIDI Files as the player reads them");
    midi->require_subcommand(1);
    CLI::App* notes = midi->add_subcommand(
        "notes", "Print each track's note-off times in seconds (one line per track)");
    auto path = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    notes->add_option("FILE", *path, "The MIDI file")->required();
    notes->add_flag("--json", *json,
                    "Print {\"tracks\": [{\"noteOffs\": [seconds, ...]}, ...]} instead");
    notes->callback([path, json] { runNotes(*path, *json); });
}

}  // namespace lamina
