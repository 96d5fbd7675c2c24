#include "support/headless_gl.h"

#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shell/gl_window.h"

namespace testsupport {

void useHeadlessPlatform() {
    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::setMessageSink(platform::MessageSink::Recording, true);
}

Rgba readPixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

bool enabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

GLint glInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

std::array<float, 4> glFloats4(GLenum what) {
    std::array<float, 4> v{};
    glGetFloatv(what, v.data());
    return v;
}

std::array<float, 16> glMatrix(GLenum which) {
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

void HeadlessGLTest::SetUp() {
    useHeadlessPlatform();
    system = std::make_unique<Demo::System>(nullptr, false, 800, 600, 32, false);
    ASSERT_TRUE(system->hasContext()) << "no offscreen GL context";
    QORA_VerifyExtension("GL_ARB_multitexture");
    platform::clearRecordedMessages();
    // Tests run one process each under ctest, but a whole-binary run must not see the last
    // test's pixels.
    Demo::clearScreen();
}

void HeadlessGLTest::TearDown() {
    system.reset();
    platform::clearRecordedMessages();
}

}  // namespace testsupport
