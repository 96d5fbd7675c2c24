#include "audio/midi_file_effect.h"

#include "script/find_param.h"
#include "script/system.h"

namespace Demo {

void MidiFileEffect::init(const char* paramText) {
    // The value is not released: for a missing key it is a shared constant.
    const char* fileName = findParam(paramText, "MIDI File");
    if (fileName[0] == '\0') return;
    midi = std::make_unique<MidiFile>(fileName);
}

void MidiFileEffect::render(float*, float localTime, float, float, float) {
    if (!midi || !system || !system->syncChannels) return;
    writeMidiChannels(*midi, localTime, system->syncChannels, syncChannelCount);
}

}  // namespace Demo
