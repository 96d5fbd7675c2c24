// libFuzzer target for the demo file reader: any bytes must read without a crash, an
// out-of-bounds access or an unbounded allocation, and what was read must write and read back
// to the same records. The parameter texts and animators are exercised as the player would.
#include "platform/platform.h"
#include "script/demo_file.h"
#include "script/find_param.h"
#include "script/system.h"
#include "base/random.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (platform::setMessageSink(platform::MessageSink::Recording, false), true);
    (void)quiet;

    Demo::DemoFileContents contents = Demo::readDemoFile(data, size);
    if (!contents.versionOk) return 0;
    Demo::findIndexProblems(contents.script);

    for (const Demo::EffectEntry& e : contents.script.effects) {
        Demo::findParam(e.text.c_str(), "Texture");
        Demo::findParam(e.text.c_str(), "Sound file");
    }
    platform::clearRecordedMessages();

    std::vector<float> channels(Demo::syncChannelCount, 0.5f);
    Demo::setRandomState(1);
    for (const Demo::ParamAnimator& a : contents.script.animators)
        for (float u : {0.0f, 0.5f, 1.0f, 100.0f}) a.evaluate(u, channels.data());

    std::vector<uint8_t> bytes = Demo::writeDemoFile(contents.script);
    Demo::DemoFileContents again = Demo::readDemoFile(bytes.data(), bytes.size());
    if (again.truncated || Demo::writeDemoFile(again.script) != bytes) std::abort();
    return 0;
}
