/*
 * Gives effects default hooks that do nothing, so each overrides only what it needs; by default,
 * frames may advance without drawing.
 */
#include "script/effect.h"

namespace Demo {

void Effect::init(const char*) {}
void Effect::update(float*, float, float, float, float) {}
void Effect::render(float*, float, float, float, float) {}
void Effect::saveState(StateBytes&) const {}
void Effect::restoreState(const StateBytes&) {}
void Effect::advance(float*, float, float, float, float) {}
bool Effect::advancesWithoutDrawing() const { return true; }

}  // namespace Demo
