#pragma once

namespace Demo {

// Registers the soundtrack effect (48) and the MIDI sync effect (49) with the factory.
void registerAudioEffectTypes();

}  // namespace Demo
