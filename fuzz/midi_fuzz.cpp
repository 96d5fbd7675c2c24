// libFuzzer target: the MIDI reader and the channel writer on arbitrary bytes.
#include "audio/midi_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Demo::MidiFile midi;
    midi.parse(data, size);
    float channels[1024] = {};
    for (float localTime : {0.001f, 0.5f, 2.0f, 60.0f})
        Demo::writeMidiChannels(midi, localTime, channels, 1024);
    for (int track = 0; track < midi.trackCount + 1; ++track) midi.noteTime(track, 4095);
    return 0;
}
