// The graphics resources' error box.
#pragma once

namespace Demo {

// Shows text titled "PELK Error", with no owner window.
void reportGfxError(const char* text);

}  // namespace Demo
