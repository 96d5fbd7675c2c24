#include "shell/gl_window.h"

#include "platform/gl_api.h"

namespace Demo {

platform::Window* windowHandle = nullptr;
platform::Window* deviceContext = nullptr;
platform::GLContext renderContext = nullptr;
int windowWidth = 0;
int windowHeight = 0;
bool glReady = false;
bool glewReady = false;

namespace {

constexpr int escapeKey = 27;

// Filled by the first window of the process; later windows reuse it, colour depth included.
const platform::PixelFormat& pixelFormatRequest(int bits) {
    static bool filled = false;
    static platform::PixelFormat request;
    if (!filled) {
        request.colourBits = bits;
        request.depthBits = 16;
        request.stencilBits = 8;
        request.doubleBuffer = true;
        filled = true;
    }
    return request;
}

}  // namespace

bool CGLWindow::initWindow(int width, int height, int bits, bool fullscreen, const char* title,
                           void* /*instance*/) {
    if (!platform::openVideo()) return false;

    if (fullscreen) {
        int currentWidth = 0, currentHeight = 0, currentBits = 0;
        if (!platform::queryDisplayMode(currentWidth, currentHeight, currentBits)) {
            platform::showMessage("Unable to get displaysettings", "Error");
            return false;
        }
    }
    platform::Window* window = nullptr;
    platform::WindowResult result = platform::createWindow(
        title, width, height, bits, fullscreen, pixelFormatRequest(bits), window);
    if (result == platform::WindowResult::ModeSwitchFailed) {
        platform::showMessage("Unable to switch to fullscreen", "CGLWindow::initWindow");
        return false;
    }
    if (result != platform::WindowResult::Ok) return false;
    windowHandle = window;
    deviceContext = window;
    return initGL(width, height, bits);
}

bool CGLWindow::initGL(int width, int height, int bits) {
    const char* failure = nullptr;
    switch (platform::createGLContext(deviceContext, pixelFormatRequest(bits), renderContext)) {
    case platform::ContextResult::Ok: break;
    case platform::ContextResult::NoPixelFormat: failure = "Unable to find a suitable pixelformat"; break;
    case platform::ContextResult::PixelFormatRejected: failure = "Unable to set pixel format"; break;
    case platform::ContextResult::CreateFailed: failure = "Unable to create HRC"; break;
    case platform::ContextResult::MakeCurrentFailed: failure = "Unable to select HRC"; break;
    }
    if (failure) {
        platform::showMessage(failure, "initGL()", true);
        return false;
    }
    platform::showWindow(windowHandle);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 1.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);

    windowHeight = height;
    glReady = true;
    windowWidth = width;
    return true;
}

bool pumpMessage() {
    platform::Event event;
    bool took = platform::pollEvent(event);
    if (took && event.type == platform::EventType::Quit) return false;
    platform::swapBuffers(deviceContext);
    if (took) windowProc(event);
    return true;
}

bool serviceMessage() {
    platform::Event event;
    if (!platform::pollEvent(event)) return true;
    if (event.type == platform::EventType::Quit) return false;
    windowProc(event);
    return true;
}

void clearScreen() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void closeWindow() {
    platform::releaseCurrentContext(deviceContext);
    platform::deleteGLContext(renderContext);
    platform::destroyWindow(windowHandle);
    platform::closeVideo();
    renderContext = nullptr;
    windowHandle = nullptr;
    deviceContext = nullptr;
    // Nothing may draw once the context is gone.
    glReady = false;
}

void windowProc(const platform::Event& event) {
    switch (event.type) {
    case platform::EventType::KeyDown:
        if (event.keyCode == escapeKey) platform::postQuit();
        break;
    case platform::EventType::WindowClose:
        // The window stays until closeWindow, so GL keeps a surface to draw to.
        platform::postQuit();
        break;
    default:
        break;
    }
}

}  // namespace Demo

void QORA_VerifyExtension(const char* extensionName) {
    if (!Demo::glReady) {
        platform::showMessage(
            "You can not call QORA_VerifyExtension before OpenGL is initalized. Create a "
            "Demo::System object before calling this function",
            "QORA Error");
        return;
    }
    if (!Demo::glewReady) {
        // On a display-less (EGL) context glewInit reports a missing GLX display after it has
        // loaded every GL entry point; the result is not needed.
        glewInit();
        Demo::glewReady = true;
    }
    if (glewGetExtension(extensionName) != GL_TRUE)
        platform::showMessage(extensionName, "Extension not supported");
}
