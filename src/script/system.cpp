#include "script/system.h"

#include "shell/gl_window.h"

namespace Demo {

System::System(void* instanceHandle, bool preallocate, int width, int height, int bits,
               bool fullscreen)
    : instance(instanceHandle) {
    if (preallocate) {
        // Room the loader replaces with arrays of the exact sizes.
        effects = new Effect*[100]();
        events = new TimelineEvent*[200]();
    }
    syncChannels = new float[syncChannelCount]();
    CGLWindow::initWindow(width, height, bits, fullscreen, "QORA", instance);
}

System::~System() {
    for (int32_t i = 0; i < effectCount; ++i) delete effects[i];
    for (int32_t i = 0; i < eventCount; ++i) delete events[i];
    closeWindow();
    for (int32_t i = 0; i < animatorCount; ++i) delete animators[i];
    delete[] effects;
    delete[] events;
    delete[] animators;
    delete[] syncChannels;
}

bool System::hasContext() const { return glReady && renderContext != nullptr; }

}  // namespace Demo
