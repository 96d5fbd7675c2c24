// The keyboard's state at this moment: Escape's, and every key's by its browser code.
#include "platform/platform.h"

#include "platform/browser_keys.h"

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

namespace {

// SDL's scan codes of the keys a browser names, with the browser's code for each.
struct BrowserKey {
    SDL_Scancode scancode;
    uint8_t code;
};
const BrowserKey browserKeys[] = {
    {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_SPACE, 32}, {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187}, {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220}, {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_GRAVE, 192}, {SDL_SCANCODE_COMMA, 188}, {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191}, {SDL_SCANCODE_CAPSLOCK, 20}, {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36}, {SDL_SCANCODE_PAGEUP, 33}, {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35}, {SDL_SCANCODE_PAGEDOWN, 34}, {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_LEFT, 37}, {SDL_SCANCODE_DOWN, 40}, {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_LCTRL, 17}, {SDL_SCANCODE_RCTRL, 17}, {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_LALT, 18}, {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_ENTER, 13},
};

}  // namespace

int browserCodeOfScancode(int scancode) {
    // Letters, digits, F1 to F12 and the keypad's digits lie in runs in both numberings.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 65 + scancode - SDL_SCANCODE_A;
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 49 + scancode - SDL_SCANCODE_1;
    if (scancode == SDL_SCANCODE_0) return 48;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + scancode - SDL_SCANCODE_F1;
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 97 + scancode - SDL_SCANCODE_KP_1;
    for (const BrowserKey& key : browserKeys)
        if (key.scancode == scancode) return key.code;
    return 0;
}

void readKeysByBrowserCode(bool (&down)[256]) {
    for (bool& d : down) d = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_PumpEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (!keys) return;
    for (int scancode = 0; scancode < count; ++scancode)
        if (keys[scancode]) {
            const int code = browserCodeOfScancode(scancode);
            if (code > 0 && code < 256) down[code] = true;
        }
}

}  // namespace platform
