// Every owner of a GL name deletes it with itself, and only while the context it was made in
// is current.
#include "gfx/gl_names.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shell/gl_window.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <functional>
#include <memory>
#include <string>

using testsupport::addedGLNames;
using testsupport::liveGLNames;

class GLNames : public testsupport::HeadlessGLTest {};

namespace {

// Returns the path it wrote, so writeFiles can write a program and name it in one initialiser.
std::string writeText(const std::string& path, const std::string& text) {
    testsupport::writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    return path;
}

// One file of every kind the owners load.
struct Files {
    std::string jpeg, png, vertex, fragment;
};

// The returned braces follow the member order of Files: JPEG, PNG, vertex, fragment. The checks
// are EXPECT because gtest's ASSERT macros only work in functions that return void.
Files writeFiles(const std::string& dir) {
    const testsupport::Picture grey = testsupport::filled(8, 8, {128, 128, 128});
    EXPECT_TRUE(testsupport::writeJpeg(dir + "/grey.jpg", grey));
    EXPECT_TRUE(testsupport::writePng(dir + "/grey.png", grey));
    return {dir + "/grey.jpg", dir + "/grey.png",
            writeText(dir + "/vp.txt", "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n"),
            writeText(dir + "/fp.txt", "!!ARBfp1.0\nMOV result.color, {0, 1, 0, 1};\nEND\n")};
}

}  // namespace

TEST_F(GLNames, EachOwnerDeletesTheNamesItMade) {
    const Files files = writeFiles(testsupport::freshDirectory("gl_names_owners"));
    const struct {
        const char* name;
        // A shared_ptr<void> keeps the deleter of the type that make_shared built, so owners of
        // different classes fit one table and reset() still runs the right destructor.
        std::function<std::shared_ptr<void>()> make;
        // How many names of each sort the constructor must leave alive. The missing picture
        // expects 0 textures.
        size_t textures, programs;
    } cases[] = {
        {"render target", [] { return std::make_shared<Demo::Texture>(64, 32); }, 1, 0},
        {"JPEG texture", [&] { return std::make_shared<Demo::Texture>(files.jpeg.c_str()); }, 1, 0},
        {"PNG texture", [&] { return std::make_shared<Demo::Texture>(files.png.c_str()); }, 1, 0},
        {"missing picture", [] { return std::make_shared<Demo::Texture>("missing.png"); }, 0, 0},
        {"vertex program",
         [&] { return std::make_shared<Demo::VertexProgram>(files.vertex.c_str()); }, 0, 1},
        {"fragment program",
         [&] { return std::make_shared<Demo::FragmentProgram>(files.fragment.c_str()); }, 0, 1},
        // A program that cannot be read still made its object.
        {"unreadable program", [] { return std::make_shared<Demo::VertexProgram>("missing.txt"); },
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the owner exists, so the difference afterwards is what its constructor made
        // and kept, whatever was alive already.
        const testsupport::GLNames before = liveGLNames();
        std::shared_ptr<void> owner = c.make();
        const testsupport::GLNames made = addedGLNames(before, liveGLNames());
        EXPECT_EQ(made.textures.size(), c.textures);
        EXPECT_EQ(made.programs.size(), c.programs);
        // The context is still current here, so the destructor must delete. The loops check the
        // names seen in made, and the final comparison also catches a name that was swapped for
        // another.
        owner.reset();
        for (GLuint name : made.textures) EXPECT_FALSE(glIsTexture(name)) << name;
        for (GLuint name : made.programs) EXPECT_FALSE(glIsProgramARB(name)) << name;
        EXPECT_EQ(liveGLNames(), before);
    }
    platform::clearRecordedMessages();  // the unreadable program says so
    glGetError();
}

TEST_F(GLNames, LoadingAnotherPictureDeletesTheFirst) {
    const Files files = writeFiles(testsupport::freshDirectory("gl_names_reload"));
    const testsupport::GLNames before = liveGLNames();
    Demo::Texture texture(files.jpeg.c_str());
    // The same object loads a second file. Exactly one added name, equal to glName, must remain:
    // if the JPEG's texture were kept beside the new one, the list would hold two.
    texture.loadFromFile(files.png.c_str());
    EXPECT_EQ(addedGLNames(before, liveGLNames()).textures, std::vector<GLuint>{texture.glName});
    texture.loadFromFile("missing.png");
    EXPECT_EQ(liveGLNames(), before) << "a file that cannot be read leaves no texture";
}

TEST_F(GLNames, DeleteGLNameSkipsNameZeroAndOtherContexts) {
    GLuint texture = 0, program = 0;
    glGenTextures(1, &texture);
    // Generating a name only reserves it. glIsTexture, like glIsProgramARB below, reports true
    // only once the name has been bound, and the checks need it true at the start.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenProgramsARB(1, &program);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    // The address of this local stands for a context that is not the current one.
    int elsewhere = 0;
    const struct {
        Demo::GLNameKind kind;
        GLuint name;
        // Lambdas that capture nothing convert to this plain pointer, which gives the three GL
        // queries one signature.
        GLboolean (*exists)(GLuint);
    } cases[] = {{Demo::GLNameKind::Texture, texture, [](GLuint n) { return glIsTexture(n); }},
                 {Demo::GLNameKind::DisplayList, list, [](GLuint n) { return glIsList(n); }},
                 {Demo::GLNameKind::Program, program, [](GLuint n) { return glIsProgramARB(n); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The order matters: the three calls that must spare the name come first, and only then
        // the one with the current context, after which the name is gone.
        Demo::deleteGLName(c.kind, c.name, nullptr);
        Demo::deleteGLName(c.kind, c.name, &elsewhere);
        Demo::deleteGLName(c.kind, 0, Demo::currentGLContext());
        EXPECT_TRUE(c.exists(c.name)) << "made in no context or another one: kept";
        Demo::deleteGLName(c.kind, c.name, Demo::currentGLContext());
        EXPECT_FALSE(c.exists(c.name));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Owners that outlive their window: destroyed after it closed, or after another one opened.
TEST(GLNamesAfterTheWindow, OwnersOfAClosedContextDeleteNothing) {
    // A plain TEST, because it opens and closes its own windows instead of running inside one
    // context from a fixture.
    testsupport::useHeadlessPlatform();
    const Files files = writeFiles(testsupport::freshDirectory("gl_names_closed"));
    auto first = std::make_unique<Demo::System>(nullptr, false, 800, 600, 32, false);
    ASSERT_TRUE(first->hasContext());
    QORA_VerifyExtension("GL_ARB_multitexture");
    auto texture = std::make_unique<Demo::Texture>(files.jpeg.c_str());
    auto program = std::make_unique<Demo::FragmentProgram>(files.fragment.c_str());
    first.reset();
    EXPECT_EQ(Demo::currentGLContext(), nullptr);

    auto second = std::make_unique<Demo::System>(nullptr, false, 800, 600, 32, false);
    ASSERT_TRUE(second->hasContext());
    // The new context hands out the same first names.
    Demo::Texture newTexture(files.png.c_str());
    Demo::FragmentProgram newProgram(files.fragment.c_str());
    // The rest depends on this clash. Only if old and new objects share a number could a wrong
    // delete by an old owner hit the new object; with different numbers the checks below would
    // prove nothing.
    ASSERT_EQ(newTexture.glName, texture->glName);
    ASSERT_EQ(newProgram.programName, program->programName);
    // The old owners die while the second context is current, so they have to notice that it is
    // not the one they were made in.
    texture.reset();
    program.reset();
    EXPECT_TRUE(glIsTexture(newTexture.glName)) << "the old owner left the new context alone";
    EXPECT_TRUE(glIsProgramARB(newProgram.programName));

    // And with no context at all, deleting touches no GL.
    auto orphan = std::make_unique<Demo::Texture>(16, 16);
    // The window goes before the orphan, so its destructor runs with no context. newTexture and
    // newProgram are destroyed later still, at the end of the scope, under the same condition.
    second.reset();
    orphan.reset();
    EXPECT_TRUE(platform::recordedMessages().empty());
}
