#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shell/gl_window.h"
#include "support/headless_gl.h"

#include <cmath>

class GLWindow : public testsupport::HeadlessGLTest {};

namespace {

void drainEvents() {
    platform::Event e;
    while (platform::pollEvent(e)) {}
}

}  // namespace

TEST_F(GLWindow, InitialGLStateMatchesTheWindow) {
    EXPECT_EQ(Demo::windowWidth, 800);
    EXPECT_EQ(Demo::windowHeight, 600);
    EXPECT_TRUE(Demo::glReady);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(stencilBits, 8);
    // 45 degree perspective at 4:3: m[5] = cot(22.5 deg), m[0] = m[5] * 3 / 4.
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(m[5], f, 1e-5);
    EXPECT_NEAR(m[0], f * 0.75, 1e-5);
    EXPECT_NEAR(m[10], -(10000.0 + 1.0) / (10000.0 - 1.0), 1e-5);
}

TEST_F(GLWindow, PumpServicesOneEventPerFrameAndSwapsEach) {
    drainEvents();
    for (int i = 0; i < 5; ++i) platform::postEvent({platform::EventType::KeyDown, 'a' + i});
    uint64_t swapsBefore = platform::swapCount();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Demo::pumpMessage());
    EXPECT_EQ(platform::swapCount(), swapsBefore + 5);
    platform::Event left;
    EXPECT_FALSE(platform::pollEvent(left)) << "five events drain over five frames";
    // With nothing queued the pump only swaps.
    EXPECT_TRUE(Demo::pumpMessage());
    EXPECT_EQ(platform::swapCount(), swapsBefore + 6);
}

TEST_F(GLWindow, PresentHookSeesEachFinishedFrameBeforeTheSwap) {
    drainEvents();
    struct Seen {
        int frames = 0;
        int red = -1;
    } seen;
    platform::setPresentHook(
        [](void* user) {
            auto* s = static_cast<Seen*>(user);
            ++s->frames;
            s->red = testsupport::readPixel(10, 10).r;
        },
        &seen);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(Demo::pumpMessage());
    platform::setPresentHook(nullptr, nullptr);
    EXPECT_TRUE(Demo::pumpMessage());
    EXPECT_EQ(seen.frames, 1);
    EXPECT_EQ(seen.red, 255);
}

TEST_F(GLWindow, QuitIsNotSwapped) {
    drainEvents();
    platform::postQuit();
    uint64_t swapsBefore = platform::swapCount();
    EXPECT_FALSE(Demo::pumpMessage());
    EXPECT_EQ(platform::swapCount(), swapsBefore);
}

TEST_F(GLWindow, EscapeOrClosingTheWindowPostsQuit) {
    const struct {
        platform::Event event;
        bool quits;
    } cases[] = {
        {{platform::EventType::KeyDown, 27}, true},
        {{platform::EventType::WindowClose, 0}, true},
        {{platform::EventType::KeyDown, 'q'}, false},
        {{platform::EventType::Other, 0}, false},
    };
    for (const auto& c : cases) {
        drainEvents();
        platform::postEvent(c.event);
        EXPECT_TRUE(Demo::pumpMessage());  // the event itself is dispatched
        // The quit it posted queues behind anything the window system added meanwhile.
        bool quit = false;
        for (int frame = 0; frame < 20 && !quit; ++frame) quit = !Demo::pumpMessage();
        EXPECT_EQ(quit, c.quits);
    }
}

TEST_F(GLWindow, ClearScreenClearsColourToBlackAndDepthToTheCurrentClearDepth) {
    glClearColor(1, 0, 0, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(0.75);
    Demo::clearScreen();
    auto p = testsupport::readPixel(400, 300);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    float depth = 0;
    glReadPixels(400, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.75f, 1e-6f);
}

TEST_F(GLWindow, ExtensionCheckWarnsOnlyForMissingExtensions) {
    QORA_VerifyExtension("GL_ARB_multitexture");
    EXPECT_TRUE(platform::recordedMessages().empty());
    QORA_VerifyExtension("GL_LAMINA_no_such_extension");
    ASSERT_EQ(platform::recordedMessages().size(), 1u);
    EXPECT_EQ(platform::recordedMessages()[0].text, "GL_LAMINA_no_such_extension");
    EXPECT_EQ(platform::recordedMessages()[0].title, "Extension not supported");
    EXPECT_TRUE(Demo::glewReady);
}

TEST(ExtensionCheck, BeforeAnyContextItOnlyWarns) {
    testsupport::useHeadlessPlatform();
    platform::clearRecordedMessages();
    ASSERT_FALSE(Demo::glReady);
    const bool glewBefore = Demo::glewReady;
    QORA_VerifyExtension("GL_ARB_multitexture");
    ASSERT_EQ(platform::recordedMessages().size(), 1u);
    EXPECT_EQ(platform::recordedMessages()[0].title, "QORA Error");
    EXPECT_EQ(platform::recordedMessages()[0].text,
              "You can not call QORA_VerifyExtension before OpenGL is initalized. Create a "
              "Demo::System object before calling this function");
    EXPECT_EQ(Demo::glewReady, glewBefore) << "the extension library is not touched";
}
