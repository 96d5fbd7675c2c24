/*
 * Loads vertex and fragment program files through their Demo classes and checks the messages and
 * GL state that result. The kinds table lets three tests run the same cases on both classes: a
 * row's load function constructs the object and hands back its name, a way to bind it and its
 * ownership. Results are read from the recorded messages and from GL, both shared between cases,
 * so these tests clear the messages before each load. The remaining test constructs the classes
 * directly, because it compares where they differ.
 */
#include "gfx/gpu_program.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <filesystem>
#include <memory>
#include <string>

class GpuPrograms : public testsupport::HeadlessGLTest {};

namespace {

// Uses CRLF line ends where the fragment source uses LF, so both kinds of line end have to
// compile.
const char* const vertexSource =
    "!!ARBvp1.0\r\nMOV result.position, vertex.position;\r\nMOV result.color, "
    "program.local[3];\r\nEND\r\n";
const char* const fragmentSource =
    "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";

std::string writeText(const std::string& dir, const char* name, const std::string& text) {
    const std::string path = dir + "/" + name;
    testsupport::writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    return path;
}

// One row per program class, holding whatever differs between them, so that a test body needs no
// branch on the class.
struct ProgramKind {
    const char* name;
    GLenum target;
    const char* source;
    // Compared exactly, and the two classes differ in wording and capitals.
    const char* compileError;
    // Loads and returns (bind, unbind) through the class under test.
    void (*load)(const char* path, unsigned int& programName, void (*&bind)(void*),
                 std::shared_ptr<void>& object);
};

// Erases the program class: the caller gets the GL name, a function that binds through a void
// pointer, and a shared_ptr that keeps the object alive. The bind function may be called only
// while that pointer is held.
template <class Program>
void loadAs(const char* path, unsigned int& programName, void (*&bind)(void*),
            std::shared_ptr<void>& object) {
    auto program = std::make_shared<Program>(path);
    programName = program->programName;
    // Captures nothing, so it converts to a plain function pointer. The cast is valid only for an
    // object made by the same instantiation.
    bind = [](void* p) { static_cast<Program*>(p)->bind(); };
    object = program;
}

const ProgramKind kinds[] = {
    {"vertex", GL_VERTEX_PROGRAM_ARB, vertexSource, "Error compiling vertex program",
     loadAs<Demo::VertexProgram>},
    {"fragment", GL_FRAGMENT_PROGRAM_ARB, fragmentSource, "Error Compiling FragmentProgram",
     loadAs<Demo::FragmentProgram>},
};

}  // namespace

TEST_F(GpuPrograms, ProgramFilesCompileOrSayWhyNot) {
    const std::string dir = testsupport::freshDirectory("programs");
    for (const ProgramKind& kind : kinds) {
        const struct {
            const char* file;
            std::string text;  // null-file case: not written
            bool write;
            // Every message the load must record, in order. An empty list means the load must be
            // silent.
            std::vector<std::pair<std::string, std::string>> expected;  // (title, text)
        } cases[] = {
            {"good.txt", kind.source, true, {}},
            {"empty.txt", "", true, {{"PELK Error", kind.compileError}}},
            {"junk.txt", "!!ARBvp1.0 this is not a program", true,
             {{"PELK Error", kind.compileError}}},
            {"missing.txt", "", false, {{"PELK Error", "Error reading file"}}},
        };
        for (const auto& c : cases) {
            const std::string path =
                c.write ? writeText(dir, c.file, c.text) : dir + "/" + c.file;
            platform::clearRecordedMessages();
            unsigned int name = 0;
            void (*bind)(void*) = nullptr;
            std::shared_ptr<void> object;
            kind.load(path.c_str(), name, bind, object);
            // An ASSERT, since the loop below indexes the recorded list by the expected count.
            ASSERT_EQ(platform::recordedMessages().size(), c.expected.size()) << kind.name << " " << c.file;
            for (size_t i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(platform::recordedMessages()[i].title, c.expected[i].first);
                EXPECT_EQ(platform::recordedMessages()[i].text, c.expected[i].second);
                EXPECT_FALSE(platform::recordedMessages()[i].hasOwner);
            }
            // The object exists and binds whatever happened.
            EXPECT_NE(name, 0u);
            // Binding must also enable the target, even for a program that failed to compile or
            // was never read.
            bind(object.get());
            GLint bound = 0;
            glGetProgramivARB(kind.target, GL_PROGRAM_BINDING_ARB, &bound);
            EXPECT_EQ(GLuint(bound), name);
            EXPECT_TRUE(glIsEnabled(kind.target));
            // Turned off again so that the next case's enabled check is met by its own bind and
            // not by this one.
            glDisable(kind.target);
            // A failed compile can leave GL errors, and glGetError returns one flag per call, so
            // it is repeated until none is left.
            while (glGetError() != GL_NO_ERROR) {
            }
        }
    }
}

TEST_F(GpuPrograms, APendingGLErrorIsNotACompileError) {
    const std::string dir = testsupport::freshDirectory("pending");
    for (const ProgramKind& kind : kinds) {
        const std::string path = writeText(dir, "good.txt", kind.source);
        // No glGetError may come between this and the load, since reading the error would clear it
        // and the test would no longer start with one pending.
        glEnable(GL_TEXTURE_2D + 12345);  // leaves GL_INVALID_ENUM pending
        platform::clearRecordedMessages();
        unsigned int name = 0;
        void (*bind)(void*) = nullptr;
        std::shared_ptr<void> object;
        kind.load(path.c_str(), name, bind, object);
        EXPECT_TRUE(platform::recordedMessages().empty()) << kind.name;
    }
}

TEST_F(GpuPrograms, VertexProgramsLeaveUnitZeroActiveFragmentProgramsDoNotTouchIt) {
    const std::string dir = testsupport::freshDirectory("units");
    const std::string vp = writeText(dir, "vp.txt", vertexSource);
    const std::string fp = writeText(dir, "fp.txt", fragmentSource);
    GLint active = 0;
    // Unit 2 is chosen because it differs from the unit 0 expected after the vertex program;
    // starting at 0 would not tell a reset from no change.
    glActiveTextureARB(GL_TEXTURE2_ARB);
    Demo::VertexProgram vertex(vp.c_str());
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    // Selected again because the vertex program's constructor has just moved the active unit to 0.
    glActiveTextureARB(GL_TEXTURE2_ARB);
    Demo::FragmentProgram fragment(fp.c_str());
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE2_ARB);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    // The constructor binds without enabling.
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // Needed before reading the value back: the GL query below addresses the program bound to the
    // target, not the object.
    fragment.bind();
    fragment.setLocal(0, 0.25f, 0.5f, 0.75f, 1.0f);
    float local[4] = {};
    glGetProgramLocalParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 0, local);
    EXPECT_EQ(local[1], 0.5f);
    fragment.unbind();
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    GLint bound = 0;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &bound);
    EXPECT_EQ(GLuint(bound), fragment.programName) << "unbind keeps the binding";
}

// The text is the file's bytes as they are, up to the first NUL, from a file of at most 64 MiB;
// a file that cannot be read is reported and nothing is compiled.
TEST_F(GpuPrograms, ProgramTextIsTheFileUpToItsFirstNulAndAtMost64MiB) {
    // 64 shifted left by 20 is 67108864 bytes. A file of exactly that size must load, and one byte
    // more must be refused.
    const size_t limit = size_t(64) << 20;
    const std::string dir = testsupport::freshDirectory("program-text");
    for (const ProgramKind& kind : kinds) {
        const std::string source = kind.source;
        const struct {
            const char* file;
            // May contain a NUL. The first row gives the length 5 explicitly, because a string
            // built from the literal alone would stop at its leading NUL and add nothing.
            std::string text;
            size_t size;  // zero-padded (sparse) to this size; 0 leaves the text as it is
            bool directory;
            bool compiles;
        } cases[] = {
            {"nul.txt", source + std::string("\0junk", 5), 0, false, true},
            {"at-limit.txt", source, limit, false, true},
            {"over-limit.txt", source, limit + 1, false, false},
            {"a-directory", "", 0, true, false},
        };
        for (const auto& c : cases) {
            // Both kinds read through the same code: one pays for the 64 MiB files.
            if (c.size && &kind != &kinds[0]) continue;
            const std::string path = dir + "/" + kind.name + "-" + c.file;
            if (c.directory) {
                std::filesystem::create_directory(path);
            } else {
                writeText(dir, (std::string(kind.name) + "-" + c.file).c_str(), c.text);
                // Growing a file this way fills it with zero bytes, so the program text is
                // followed by NULs up to the wanted size and still ends at the first of them.
                if (c.size) std::filesystem::resize_file(path, c.size);
            }
            platform::clearRecordedMessages();
            unsigned int name = 0;
            void (*bind)(void*) = nullptr;
            std::shared_ptr<void> object;
            kind.load(path.c_str(), name, bind, object);
            GLint instructions = 0;
            // GL answers for the bound program. The constructor leaves its own program bound, so
            // no bind call is needed, and a count of 0 shows that nothing was compiled into it.
            glGetProgramivARB(kind.target, GL_PROGRAM_INSTRUCTIONS_ARB, &instructions);
            if (c.compiles) {
                EXPECT_TRUE(platform::recordedMessages().empty()) << kind.name << " " << c.file;
                EXPECT_GT(instructions, 0) << kind.name << " " << c.file;
            } else {
                ASSERT_EQ(platform::recordedMessages().size(), 1u) << kind.name << " " << c.file;
                EXPECT_EQ(platform::recordedMessages()[0].text, "Error reading file");
                EXPECT_EQ(platform::recordedMessages()[0].title, "PELK Error");
                EXPECT_EQ(instructions, 0) << "nothing compiled: " << kind.name << " " << c.file;
            }
            while (glGetError() != GL_NO_ERROR) {
            }
        }
    }
}
