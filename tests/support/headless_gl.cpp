/*
 * Puts the platform on an offscreen GL context for each test and reads state back from that
 * context. The fixture selects the headless driver, creates the demo system and then clears
 * messages and screen; the readers work on whatever context is current, so they need that set-up
 * first. Listings of live object names taken before and after a step can be compared to show what
 * the step left behind.
 */
#include "support/headless_gl.h"

#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shell/gl_window.h"

#include <algorithm>
#include <iterator>

namespace testsupport {

void useHeadlessPlatform() {
    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::setMessageSink(platform::MessageSink::Recording, true);
}

// Leaves the back buffer selected for later reads.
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

// Probes every number from 1 up to but not including the limit, as 0 never names an object. GL
// counts a generated texture name only once it has been bound, so reserved names are left out.
GLNames liveGLNames(GLuint limit) {
    GLNames names;
    for (GLuint n = 1; n < limit; ++n) {
        if (glIsTexture(n)) names.textures.push_back(n);
        if (glIsList(n)) names.displayLists.push_back(n);
        if (glIsProgramARB(n)) names.programs.push_back(n);
    }
    return names;
}

// The set difference needs both lists sorted, which the ascending probe ensures. Textures {1, 3}
// before and {1, 4} after give {4}; the vanished 3 is not reported.
GLNames addedGLNames(const GLNames& before, const GLNames& after) {
    auto added = [](const std::vector<GLuint>& b, const std::vector<GLuint>& a) {
        std::vector<GLuint> out;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
        return out;
    };
    return {added(before.textures, after.textures),
            added(before.displayLists, after.displayLists),
            added(before.programs, after.programs)};
}

bool operator==(const GLNames& a, const GLNames& b) {
    return a.textures == b.textures && a.displayLists == b.displayLists &&
           a.programs == b.programs;
}

// GoogleTest finds this by argument lookup and prints, for instance, "textures { 3 5 } display
// lists { } programs { } " when a comparison fails.
void PrintTo(const GLNames& names, std::ostream* out) {
    const struct {
        const char* kind;
        const std::vector<GLuint>& list;
    } kinds[] = {{"textures", names.textures},
                 {"display lists", names.displayLists},
                 {"programs", names.programs}};
    for (const auto& k : kinds) {
        *out << k.kind << " {";
        for (GLuint n : k.list) *out << ' ' << n;
        *out << " } ";
    }
}

void HeadlessGLTest::SetUp() {
    // The driver has to be chosen before the system below opens its window.
    useHeadlessPlatform();
    system = std::make_unique<Demo::System>(nullptr, false, 800, 600, 32, false);
    ASSERT_TRUE(system->hasContext()) << "no offscreen GL context";
    QORA_VerifyExtension("GL_ARB_multitexture");
    // Drops start-up messages, so a test counts only its own.
    platform::clearRecordedMessages();
    // Tests run one process each under ctest, but a whole-binary run must not see the last
    // test's pixels.
    Demo::clearScreen();
}

void HeadlessGLTest::TearDown() {
    // The system goes first, so messages from its destruction are cleared too.
    system.reset();
    platform::clearRecordedMessages();
}

}  // namespace testsupport
