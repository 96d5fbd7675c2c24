// The process's window and its GL context on SDL2.
#include "platform/platform.h"
#include "platform/window_state.h"

#include <SDL.h>

#include <cstring>

namespace platform {

struct Window {
    SDL_Window* sdl = nullptr;
};

namespace {

VideoDriver driver = VideoDriver::Default;
bool videoOpen = false;
Window* theWindow = nullptr;
uint64_t swaps = 0;
PresentHook presentHook = nullptr;
void* presentHookUser = nullptr;

void applyPixelFormat(const PixelFormat& format) {
    int channelBits = format.colourBits >= 24 ? 8 : 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.colourBits >= 24 ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    // The engine draws with the fixed-function pipeline, immediate mode and ARB programs.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

Uint32 pixelFormatForBits(int bitsPerPixel) {
    return bitsPerPixel <= 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

}  // namespace

SDL_Window* currentWindow() { return theWindow ? theWindow->sdl : nullptr; }

void selectVideoDriver(VideoDriver requested) { driver = requested; }

VideoDriver selectedVideoDriver() { return driver; }

bool openVideo() {
    if (videoOpen) return true;
    if (driver == VideoDriver::Offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Closing the window is reported as a close event; the engine decides what follows.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    videoOpen = true;
    return true;
}

bool videoHasDisplay() {
    const char* name = videoOpen ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!name) return false;
    if (std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0) return true;
    // Asked for by name (SDL_VIDEODRIVER=offscreen, as a test of the window path does) it is
    // what the caller wants; reached as a fallback from a list or SDL's own order it is not.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && SDL_strcasecmp(asked, name) == 0 && driver != VideoDriver::Offscreen;
}

void closeVideo() {
    if (!videoOpen) return;
    if (theWindow) destroyWindow(theWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoOpen = false;
}

bool queryDisplayMode(int& width, int& height, int& bitsPerPixel) {
    SDL_DisplayMode mode;
    if (!videoOpen || SDL_GetCurrentDisplayMode(0, &mode) != 0) return false;
    width = mode.w;
    height = mode.h;
    bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return true;
}

WindowResult createWindow(const char* title, int width, int height, int bitsPerPixel,
                          bool fullscreen, const PixelFormat& format, Window*& window) {
    window = nullptr;
    if (!videoOpen) return WindowResult::CreateFailed;
    applyPixelFormat(format);
    Uint32 flags = SDL_WINDOW_HIDDEN;
    SDL_Window* sdl = SDL_CreateWindow(title, 0, 0, width, height, flags | SDL_WINDOW_OPENGL);
    // A display that offers no GL visual still gets its window; the context step reports it.
    if (!sdl) sdl = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (!sdl) return WindowResult::CreateFailed;

    if (fullscreen) {
        SDL_DisplayMode mode = {pixelFormatForBits(bitsPerPixel), width, height, 0, nullptr};
        if (SDL_SetWindowDisplayMode(sdl, &mode) != 0 ||
            SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_DestroyWindow(sdl);
            return WindowResult::ModeSwitchFailed;
        }
        SDL_ShowCursor(SDL_DISABLE);
    }
    if (theWindow) destroyWindow(theWindow);
    theWindow = new Window{sdl};
    window = theWindow;
    return WindowResult::Ok;
}

void setWindowTitle(Window* window, const char* title) {
    if (window && title) SDL_SetWindowTitle(window->sdl, title);
}

std::string windowTitle() { return theWindow ? std::string(SDL_GetWindowTitle(theWindow->sdl)) : std::string(); }

void destroyWindow(Window* window) {
    if (!window) return;
    SDL_DestroyWindow(window->sdl);
    if (window == theWindow) theWindow = nullptr;
    delete window;
}

void showWindow(Window* window) {
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
}

ContextResult createGLContext(Window* window, const PixelFormat& format, GLContext& context) {
    context = nullptr;
    if (!window || !(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_OPENGL))
        return ContextResult::NoPixelFormat;
    SDL_GLContext created = SDL_GL_CreateContext(window->sdl);
    if (!created) return ContextResult::CreateFailed;
    int depth = 0, stencil = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    if (depth < format.depthBits || stencil < format.stencilBits) {
        SDL_GL_DeleteContext(created);
        return ContextResult::PixelFormatRejected;
    }
    if (SDL_GL_MakeCurrent(window->sdl, created) != 0) {
        SDL_GL_DeleteContext(created);
        return ContextResult::MakeCurrentFailed;
    }
    context = created;
    return ContextResult::Ok;
}

void releaseCurrentContext(Window* window) {
    if (window) SDL_GL_MakeCurrent(window->sdl, nullptr);
}

void deleteGLContext(GLContext context) {
    if (context) SDL_GL_DeleteContext(context);
}

void swapBuffers(Window* window) {
    if (!window) return;
    if (presentHook) presentHook(presentHookUser);
    SDL_GL_SwapWindow(window->sdl);
    ++swaps;
}

uint64_t swapCount() { return swaps; }

void setPresentHook(PresentHook hook, void* user) {
    presentHook = hook;
    presentHookUser = user;
}

}  // namespace platform
