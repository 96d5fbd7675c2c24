// Effect 48: starts the soundtrack when its event first renders, then copies the live
// spectrum into sync channels 0 to 511 every frame.
#pragma once

#include "audio/sound.h"
#include "script/effect.h"

namespace Demo {

class SoundFileEffect : public Effect {
public:
    // Key "Sound file": the sound file. An empty value leaves the effect silent.
    ~SoundFileEffect() override;
    void init(const char* paramText) override;
    // The first render starts the stream at localTime - startTime + params[0] seconds and
    // leaves the channels alone; every later render copies the spectrum. Playback is never
    // stopped or moved again, also after the event ends.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    bool writesSyncChannels() const override { return true; }
    // Starts the stream and copies the spectrum as render does; it draws nothing anyway.
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;
    // The state is whether the stream was started and where it stands.
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;

    bool started = false;
    bool loaded = false;
    StreamHandle stream = 0;  // the stream init opened
};

}  // namespace Demo
