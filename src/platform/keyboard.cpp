// The Escape key's state at this moment.
#include "platform/platform.h"

#include <SDL.h>

namespace platform {
namespace {
bool escapeHeld = false;
}

bool isEscapeDown() {
    if (escapeHeld) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys && keys[SDL_SCANCODE_ESCAPE];
}

void setEscapeHeld(bool held) { escapeHeld = held; }

}  // namespace platform
