#include "platform/gl_api.h"
#include "platform/platform.h"
#include "script/system.h"
#include "shell/gl_window.h"

namespace Demo {
namespace {

// Both comparisons are strict: an event is not active at its exact start or end.
bool isActive(const TimelineEvent& e, float t) { return e.start < t && t < e.start + e.duration; }

// A GLSL program an effect bound for its layer's geometry (bind-shader) ends with the layer.
// Without the entry point (no context made yet) nothing can be bound.
void unbindLayerProgram() {
    if (!glUseProgram) return;
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (current != 0) glUseProgram(0);
}

}  // namespace

void System::drawFrame(float t, float frameTime) { runFrame(t, frameTime, true); }

void System::advanceFrame(float t, float frameTime) { runFrame(t, frameTime, false); }

bool System::canAdvanceWithoutDrawing(float t) const {
    for (int32_t i = 0; i < eventCount; ++i) {
        const TimelineEvent* e = events[i];
        if (!e || e->layer < 0 || e->layer >= layerCount || !isActive(*e, t)) continue;
        if (e->effectIndex < 0 || e->effectIndex >= effectCount) continue;
        const Effect* effect = effects[e->effectIndex];
        if (effect && !effect->advancesWithoutDrawing()) return false;
    }
    return true;
}

void System::runFrame(float t, float frameTime, bool draw) {
    // Every animator writes before any effect sees the frame; a later animator writing the
    // same entry wins. Animators naming no event or parameter are skipped.
    for (int32_t i = 0; i < animatorCount; ++i) {
        const ParamAnimator* a = animators[i];
        if (!a || a->eventIndex < 0 || a->eventIndex >= eventCount) continue;
        if (a->paramIndex < 0 || a->paramIndex >= eventParamCount) continue;
        TimelineEvent* e = events[a->eventIndex];
        if (!e || !isActive(*e, t)) continue;
        e->params[a->paramIndex] = a->evaluate(t - e->start, syncChannels);
    }

    // Layers 0 to 15, events in file order within a layer; all updates, then all renders.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t layer = 0; layer < layerCount; ++layer) {
            for (int32_t i = 0; i < eventCount; ++i) {
                TimelineEvent* e = events[i];
                if (!e || e->layer != layer || !isActive(*e, t)) continue;
                if (e->effectIndex < 0 || e->effectIndex >= effectCount) continue;
                Effect* effect = effects[e->effectIndex];
                if (!effect) continue;
                float localTime = t - e->start;
                if (pass == 0) effect->update(e->params, localTime, frameTime, e->start, e->duration);
                else if (draw) effect->render(e->params, localTime, frameTime, e->start, e->duration);
                else effect->advance(e->params, localTime, frameTime, e->start, e->duration);
            }
            if (pass == 1 && draw) unbindLayerProgram();
        }
    }
}

void System::play(float startTime, float endTime) {
    timer.reset();
    timer.elapsed();

    float t = 0.0f;
    if (platform::isEscapeDown()) return;
    for (;;) {
        // The end test uses the previous frame's time, so the frame that reaches the end time
        // is still drawn.
        if (!(t < endTime)) return;
        clearScreen();
        float frameTime = timer.delta();
        t = timer.elapsed() + timeOffset + startTime;
        if (frameTime < 0.001f) frameTime = 0.001f;
        drawFrame(t, frameTime);

        // A closed window ends playback as Escape does; the quit frame is not presented.
        if (!pumpMessage()) return;
        if (platform::isEscapeDown()) return;
    }
}

}  // namespace Demo
