#include "audio/audio_effect_types.h"

#include "audio/midi_file_effect.h"
#include "audio/sound_file_effect.h"
#include "script/effect_factory.h"

#include <vector>

namespace Demo {

void registerAudioEffectTypes() {
    // One line per class: {id, name, makeEffect<Class>}.
    static const std::vector<EffectType> types = {
        {48, "sound-file", makeEffect<SoundFileEffect>},
        {49, "midi-file", makeEffect<MidiFileEffect>},
    };
    registerEffectTypes(types.data(), types.size());
}

}  // namespace Demo
