#include "audio/midi_file_effect.h"

#include "base/file_problem.h"
#include "script/find_param.h"
#include "script/system.h"

namespace Demo {

void MidiFileEffect::init(const char* paramText) {
    const std::string fileName = findParam(paramText, "MIDI File");
    if (fileName.empty() || fileName[0] == '\0') return;
    midi = std::make_unique<MidiFile>(fileName.c_str());
    if (!midi->problem.empty()) reportFileProblem(fileName, midi->problem);
}

void MidiFileEffect::render(float*, float localTime, float, float, float) {
    if (!midi || !system || !system->syncChannels) return;
    writeMidiChannels(*midi, localTime, system->syncChannels, firstTrackChannel);
}

void MidiFileEffect::advance(float* params, float localTime, float frameTime, float startTime,
                             float duration) {
    render(params, localTime, frameTime, startTime, duration);
}

}  // namespace Demo
