// Any bytes as an ARB program file, loaded as the player loads one: read through the bounded
// file reader, cut at the first NUL and compiled by the driver (Mesa on SDL's offscreen
// context) as both a vertex and a fragment program, then bound, given a local and unbound.
// Each load leaves a program object and at most one message; the text read is the file's bytes.
#include "base/file_reader.h"
#include "gfx/gpu_program.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shell/gl_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file the programs are read from: one in memory, rewritten for each input.
int programFile = -1;
std::string programPath;

bool setUp() {
    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::setMessageSink(platform::MessageSink::Recording, false);
    if (!Demo::CGLWindow::initWindow(64, 64, 32, false, "arb_program_fuzz", nullptr)) std::abort();
    QORA_VerifyExtension("GL_ARB_vertex_program");
    QORA_VerifyExtension("GL_ARB_fragment_program");
    if (!platform::recordedMessages().empty()) std::abort();
    programFile = memfd_create("program", 0);
    if (programFile < 0) std::abort();
    programPath = "/proc/self/fd/" + std::to_string(programFile);
    return true;
}

template <class Program>
void load() {
    platform::clearRecordedMessages();
    {
        Program program(programPath.c_str());
        if (program.programName == 0) std::abort();
        program.bind();
        program.setLocal(0, 1.0f, 0.5f, 0.25f, 1.0f);
        program.unbind();
    }
    if (platform::recordedMessages().size() > 1) std::abort();
    platform::clearRecordedMessages();
}

}  // namespace

// The driver keeps small strings of a failed compile where the leak checker cannot see them;
// what leaks from inside it is its own business, not this loader's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libgallium\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = setUp();
    (void)ready;

    if (ftruncate(programFile, 0) != 0 ||
        (size > 0 && pwrite(programFile, data, size, 0) != ssize_t(size)))
        std::abort();

    std::vector<char> text;
    if (Demo::readFileText(programPath.c_str(), text, size) != Demo::FileRead::Ok ||
        text.size() != size + 1 || text[size] != '\0' ||
        (size > 0 && std::memcmp(text.data(), data, size) != 0))
        std::abort();
    // One byte over the limit is refused and leaves no text.
    if (size > 0 && (Demo::readFileText(programPath.c_str(), text, size - 1) !=
                         Demo::FileRead::TooLarge ||
                     !text.empty()))
        std::abort();

    load<Demo::VertexProgram>();
    load<Demo::FragmentProgram>();
    glGetError();
    return 0;
}
