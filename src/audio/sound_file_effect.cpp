#include "audio/sound_file_effect.h"

#include "audio/sound.h"
#include "base/file_reader.h"
#include "script/find_param.h"
#include "script/system.h"
#include "shell/gl_window.h"

namespace Demo {

// The decoded soundtrack goes with the effect, so reloading a show does not pile up copies.
// A decode that is still to be reported is reported first: a sound effect dropped before it
// ever played still names a damaged file.
SoundFileEffect::~SoundFileEffect() {
    finishOpeningStreams();
    platform::closeAudioStream(stream);
}

void SoundFileEffect::init(const char* paramText) {
    loaded = false;
    const std::string fileName = findParam(paramText, "Sound file");
    if (fileName.empty() || fileName[0] == '\0') return;
    initSound(windowHandle);
    noteFileOpened(fileName.c_str());
    stream = openStream(fileName.c_str());
    started = false;
    loaded = true;  // also when opening failed: the first render then reports it
}

void SoundFileEffect::render(float* params, float localTime, float, float startTime, float) {
    if (!loaded) return;
    if (!started) {
        double offset = params ? static_cast<double>(params[0]) : 0.0;
        playStream(static_cast<double>(localTime) - static_cast<double>(startTime) + offset);
        started = true;
        return;
    }
    if (system && system->syncChannels) readSpectrum(system->syncChannels);
}

void SoundFileEffect::advance(float* params, float localTime, float frameTime, float startTime,
                              float duration) {
    render(params, localTime, frameTime, startTime, duration);
}

void SoundFileEffect::saveState(StateBytes& out) const {
    // Field by field: StreamPlace has padding, whose bytes would make equal states differ.
    StateWriter writer(out);
    const StreamPlace place = streamPlace(stream);
    writer.write(started);
    writer.write(place.frame);
    writer.write(place.playing);
}

void SoundFileEffect::restoreState(const StateBytes& in) {
    StateReader reader(in);
    bool wasStarted = false;
    StreamPlace place;
    reader.read(wasStarted);
    reader.read(place.frame);
    reader.read(place.playing);
    if (!reader.ok()) return;
    started = wasStarted;
    restoreStreamPlace(stream, place);
}

}  // namespace Demo
