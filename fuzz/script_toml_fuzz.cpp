// Any text as a script's TOML form: it compiles or says where it fails, and what compiles
// decompiles to TOML that compiles back to the same demo file bytes.
#include "script/script_toml.h"

#include "platform/platform.h"
#include "script/demo_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (platform::setMessageSink(platform::MessageSink::Recording, false), true);
    (void)quiet;

    const std::string text(reinterpret_cast<const char*>(data), size);
    Demo::DemoScript script;
    std::string error;
    if (!lamina::scriptFromToml(text, "fuzz.toml", script, error)) {
        if (error.compare(0, 9, "fuzz.toml") != 0) std::abort();
        return 0;
    }
    const std::vector<uint8_t> bytes = Demo::writeDemoFile(script);
    Demo::DemoScript back;
    if (!lamina::scriptFromToml(lamina::scriptToToml(script), "back.toml", back, error))
        std::abort();
    if (Demo::writeDemoFile(back) != bytes) std::abort();
    platform::clearRecordedMessages();
    return 0;
}
