// The base of every effect: created by type id, configured once from its parameter text, then
// called every frame for each active timeline event that names it.
#pragma once

namespace Demo {

class System;

class Effect {
public:
    // Set by the loader right after creation, before init.
    System* system = nullptr;

    // A deleted effect gives back everything it made: its memory and every GL name it
    // generated (textures, display lists, programs), so a show loaded again and again in one
    // context keeps its memory and name count flat. Main thread; the context the names were
    // made in is still current, or already gone, in which case the names went with it and
    // nothing is deleted. Virtual so deleting through the base is sound.
    virtual ~Effect() = default;

    // paramText: lines key=value, each ending in CR LF; valid only during the call.
    virtual void init(const char* paramText);
    // params: the event's 100 floats. localTime is strictly between 0 and duration.
    virtual void update(float* params, float localTime, float frameTime, float startTime,
                        float duration);
    virtual void render(float* params, float localTime, float frameTime, float startTime,
                        float duration);
};

}  // namespace Demo
