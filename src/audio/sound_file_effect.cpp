#include "audio/sound_file_effect.h"

#include "audio/sound.h"
#include "script/find_param.h"
#include "script/system.h"
#include "shell/gl_window.h"

namespace Demo {

void SoundFileEffect::init(const char* paramText) {
    loaded = false;
    const std::string fileName = findParam(paramText, "Sound file");
    if (fileName.empty() || fileName[0] == '\0') return;
    initSound(windowHandle);
    openStream(fileName.c_str());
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

}  // namespace Demo
