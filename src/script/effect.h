// The base of every effect: created by type id, configured once from its parameter text, then
// called every frame for each active timeline event that names it.
#pragma once

#include "base/state_bytes.h"

#include <string>
#include <vector>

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

    // Seeking. A player that jumps in time puts every effect back to a saved point and plays
    // the frames in between without showing them. The defaults suit an effect whose frames
    // leave nothing behind: everything render draws follows from init and its arguments.
    //
    // Appends what playing has changed since init (simulation data, stream positions, the
    // pixels of a feedback texture); restoreState takes back exactly what saveState wrote.
    virtual void saveState(StateBytes& out) const;
    virtual void restoreState(const StateBytes& in);
    // What render would leave behind, without drawing: the simulation steps, the random draws
    // and the sync channels render would write. Called instead of render for frames that are
    // not shown, and only when advancesWithoutDrawing() holds.
    virtual void advance(float* params, float localTime, float frameTime, float startTime,
                         float duration);
    // False when render's state cannot be brought forward without drawing (a texture that
    // feeds back into itself); such frames are drawn unseen instead.
    virtual bool advancesWithoutDrawing() const;
    // Whether render writes sync channels, which later frames' animators read.
    virtual bool writesSyncChannels() const { return false; }
    // Whether init met a fault in its own sources that the author is still working on (a
    // shader that does not compile), rather than something the show can play without. A
    // player that reloads an edited show keeps the instance it had in place of such a one.
    virtual bool failedToBuild() const { return false; }
    // What that fault is, one line each, "FILE:LINE: message" where it has a place.
    virtual std::vector<std::string> buildProblems() const { return {}; }
};

}  // namespace Demo
