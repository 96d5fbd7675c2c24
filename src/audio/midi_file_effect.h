// Effect 49: the note-off times of a MIDI file as sync channels 512 + 2i and 513 + 2i.
#pragma once

#include "audio/midi_file.h"
#include "script/effect.h"

#include <memory>

namespace Demo {

class MidiFileEffect : public Effect {
public:
    // Key "MIDI File": the file, read whole here. An empty value gives an effect that never
    // writes a channel. A file that cannot be read or is damaged is named in one line on
    // stderr with what is wrong (file_problem.h); its channels are written from what it holds.
    void init(const char* paramText) override;
    // For every track i below 256: channel 512 + 2i = seconds from localTime to the track's
    // next note-off, 513 + 2i = its negative; unchanged when no note-off lies ahead. The MIDI
    // file's time 0 is the event's start.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
    bool writesSyncChannels() const override { return true; }
    // Writes the channels as render does: they are all it leaves behind.
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;

    std::unique_ptr<MidiFile> midi;  // null when no file was named
};

}  // namespace Demo
