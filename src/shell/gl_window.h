// The demo window, its GL context and the small per-frame window services.
//
// There is one window per process; its handles and size live in the shared values below,
// which textures, drawing helpers and the state-reset effects read.
#pragma once

#include "platform/platform.h"

namespace Demo {

// Shared window values.
extern platform::Window* windowHandle;
extern platform::Window* deviceContext;  // the drawable that is swapped (the window itself)
extern platform::GLContext renderContext;
extern int windowWidth;   // client size, used to restore the full-window viewport
extern int windowHeight;
extern bool glReady;      // a context is current
extern bool glewReady;    // the extension library has been initialised

// Fixed values used by the state-reset effects; not the live window size.
constexpr int baseWidth = 800;
constexpr int baseHeight = 600;
constexpr float baseAspectX = 4.0f;
constexpr float baseAspectY = 3.0f;

class CGLWindow {
public:
    // Opens the window (switching the display when fullscreen) and continues into initGL.
    // Failures are reported in message boxes; false leaves whatever was already created.
    static bool initWindow(int width, int height, int bits, bool fullscreen, const char* title,
                           void* instance);
    // Pixel format, context, and the initial GL state: full-window viewport, 45 degree
    // perspective, depth test, GL_NORMALIZE and back-face culling.
    static bool initGL(int width, int height, int bits);
};

// Swaps the frame and services at most one window event. False when the event taken was the
// quit message, in which case nothing is swapped.
bool pumpMessage();
// Services at most one window event without swapping, for waits that draw nothing. False when
// the event taken was the quit message.
bool serviceMessage();
// Clears colour (to opaque black) and depth.
void clearScreen();
// Releases and deletes the context, destroys the window and shuts the video subsystem.
void closeWindow();
// What the window does with one event: Escape or closing the window posts the quit message.
void windowProc(const platform::Event& event);

}  // namespace Demo

// Warns in a message box when the GL extension is missing (or GL is not up yet); the caller
// goes on either way.
void QORA_VerifyExtension(const char* extensionName);
