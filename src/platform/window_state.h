// Internal to the platform layer: the one SDL window of the process.
#pragma once

struct SDL_Window;

namespace platform {

SDL_Window* currentWindow();  // null when no window exists

}  // namespace platform
