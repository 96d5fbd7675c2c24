#include "audio/audio_effect_types.h"

#include "audio/midi_file_effect.h"
#include "audio/sound_file_effect.h"
#include "script/effect_factory.h"

namespace Demo {
namespace {

const EffectParam soundFileParams[] = {{"offset", 0, 1}};

const EffectTextKey soundFileKeys[] = {
    {"Sound file", true, true, false, "the soundtrack (Ogg Vorbis, FLAC, WAV or MP3)"}};
const EffectTextKey midiFileKeys[] = {{"MIDI File", true, true, false, "a Standard MIDI File"}};

// One line per class: {id, name, makeEffect<Class>, its named event parameters, its text keys}.
const EffectType audioEffectTypes[] = {
    {48, "sound-file", makeEffect<SoundFileEffect>, soundFileParams, nullptr, soundFileKeys},
    {49, "midi-file", makeEffect<MidiFileEffect>, {}, nullptr, midiFileKeys},
};

}  // namespace

void registerAudioEffectTypes() {
    registerEffectTypes(audioEffectTypes, sizeof audioEffectTypes / sizeof audioEffectTypes[0]);
}

}  // namespace Demo
