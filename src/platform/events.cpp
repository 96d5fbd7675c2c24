// One event at a time from SDL's queue, reduced to what the engine distinguishes.
#include "platform/platform.h"

#include "platform/browser_keys.h"

#include <SDL.h>

namespace platform {

// The key codes the header promises are SDL's own.
static_assert(keys::escape == SDLK_ESCAPE && keys::left == SDLK_LEFT && keys::right == SDLK_RIGHT &&
                  keys::up == SDLK_UP && keys::down == SDLK_DOWN && keys::home == SDLK_HOME &&
                  keys::end == SDLK_END && keys::pageUp == SDLK_PAGEUP &&
                  keys::pageDown == SDLK_PAGEDOWN && keys::f5 == SDLK_F5,
              "platform::keys must be SDL's key codes");
static_assert(SDLK_LEFTBRACKET == '[' && SDLK_RIGHTBRACKET == ']' && SDLK_MINUS == '-' &&
                  SDLK_EQUALS == '=' && SDLK_PERIOD == '.' && SDLK_SPACE == ' ' &&
                  SDLK_a == 'a' && SDLK_z == 'z' && SDLK_0 == '0' && SDLK_9 == '9',
              "printable keys must arrive as their characters");

void leaveSignalsToCaller() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

bool pollEvent(Event& event) {
    SDL_Event sdl;
    if (!SDL_WasInit(SDL_INIT_EVENTS) || !SDL_PollEvent(&sdl)) return false;
    event = Event{};
    switch (sdl.type) {
    case SDL_QUIT:
        event.type = EventType::Quit;
        break;
    case SDL_KEYDOWN:
        event.type = EventType::KeyDown;
        event.keyCode = sdl.key.keysym.sym;  // SDLK_ESCAPE is 27
        event.shift = (sdl.key.keysym.mod & KMOD_SHIFT) != 0;
        event.browserCode = browserCodeOfScancode(sdl.key.keysym.scancode);
        break;
    case SDL_WINDOWEVENT:
        if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) event.type = EventType::WindowClose;
        break;
    default:
        break;
    }
    return true;
}

void postEvent(const Event& event) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event sdl;
    SDL_zero(sdl);
    switch (event.type) {
    case EventType::Quit:
        sdl.type = SDL_QUIT;
        break;
    case EventType::KeyDown:
        sdl.type = SDL_KEYDOWN;
        sdl.key.state = SDL_PRESSED;
        sdl.key.keysym.sym = event.keyCode;
        sdl.key.keysym.mod = event.shift ? KMOD_LSHIFT : KMOD_NONE;
        break;
    case EventType::WindowClose:
        sdl.type = SDL_WINDOWEVENT;
        sdl.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    case EventType::Other:
        sdl.type = SDL_USEREVENT;
        break;
    }
    SDL_PushEvent(&sdl);
}

void postQuit() { postEvent(Event{EventType::Quit, 0}); }

}  // namespace platform
