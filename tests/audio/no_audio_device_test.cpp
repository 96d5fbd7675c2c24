// The sound layer when no output device opens: the "BASS" boxes stay as they are, and one
// stderr line says what they mean. Its own program, since audio starts once per process.
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

int linesContaining(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos;
    return count;
}

}  // namespace

TEST(NoAudioDevice, TheBoxesStayAndOneLineNamesTheCause) {
    // A driver name SDL does not know: no driver starts and no device node is opened.
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "lamina-no-such-driver", 1), 0);
    platform::setMessageSink(platform::MessageSink::Recording, true);
    platform::selectAudioMode(platform::AudioMode::Device);

    char pattern[] = "/tmp/lamina_no_audio_device_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string tune = (dir / "load.wav").string();
    const double amplitude[2] = {0.5, 0.5};
    audiotest::writeSineWav(tune, 44100, 2, 0.5, 440.0, amplitude);

    testing::internal::CaptureStderr();
    Demo::initSound(nullptr);
    Demo::openStream(tune.c_str());
    Demo::playStream(0.0);
    Demo::finishOpeningStreams();
    const std::string err = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(dir);

    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& m : platform::recordedMessages()) boxes.emplace_back(m.title, m.text);
    EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{
                         {"BASS", "BASS error"},
                         {"BASS", "BASS error, file not found?"},
                         {"BASS", "BASS error, can not play stream?"}}));
    EXPECT_EQ(linesContaining(err, "sound: no audio driver could be started ("), 1) << err;
    EXPECT_EQ(linesContaining(err, "not from the files"), 1) << err;
    EXPECT_EQ(platform::audioStartProblem().rfind("no audio driver could be started (", 0), 0u);
    // The line comes before the boxes it explains.
    EXPECT_LT(err.find("sound: "), err.find("file not found?")) << err;
}
