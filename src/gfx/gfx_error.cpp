/*
 * Passes error text to the platform's message box under one title.
 */
#include "gfx/gfx_error.h"

#include "platform/platform.h"

namespace Demo {

void reportGfxError(const char* text) { platform::showMessage(text, "PELK Error", false); }

}  // namespace Demo
