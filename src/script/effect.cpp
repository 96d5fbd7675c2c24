#include "script/effect.h"

namespace Demo {

void Effect::init(const char*) {}
void Effect::update(float*, float, float, float, float) {}
void Effect::render(float*, float, float, float, float) {}

}  // namespace Demo
