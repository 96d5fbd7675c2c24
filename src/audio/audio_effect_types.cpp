#include "audio/audio_effect_types.h"

#include "audio/midi_file_effect.h"
#include "audio/sound_file_effect.h"
#include "script/effect_factory.h"

namespace Demo {
namespace {

const EffectParam soundFileParams[] = {{"offset", 0, 1}};

// One line per class: {id, name, makeEffect<Class>, its named event parameters}.
const EffectType audioEffectTypes[] = {
    {48, "sound-file", makeEffect<SoundFileEffect>, soundFileParams},
    {49, "midi-file", makeEffect<MidiFileEffect>},
};

}  // namespace

void registerAudioEffectTypes() {
    registerEffectTypes(audioEffectTypes, sizeof audioEffectTypes / sizeof audioEffectTypes[0]);
}

}  // namespace Demo
