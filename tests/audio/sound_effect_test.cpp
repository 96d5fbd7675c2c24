#include "audio/midi_file_effect.h"
#include "audio/sound.h"
#include "audio/sound_file_effect.h"
#include "audio_fixtures.h"
#include "script/effect_factory.h"
#include "audio/audio_effect_types.h"
#include "script/system.h"
#include "support/headless_gl.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int toneBand = 40;
constexpr double toneAmplitude = 0.5;

// Sound-layer and effect tests on a headless demo system with offline audio.
class SoundEffectTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        platform::useSteppingClock(platform::audioSampleRate);
        platform::selectAudioMode(platform::AudioMode::Offline);
        // The sound layer starts audio once per process; tests close it between them.
        ASSERT_TRUE(platform::startAudio());
        tone = audiotest::tempPath("tone.wav");
        const double amplitude[1] = {toneAmplitude};
        audiotest::writeSineWav(tone, 22050, 1, 14.0, audiotest::bandHertz(toneBand), amplitude);
        Demo::registerAudioEffectTypes();
    }
    void TearDown() override {
        platform::closeAudio();
        platform::useRealClock();
        HeadlessGLTest::TearDown();
    }

    std::unique_ptr<Demo::Effect> makeEffect(int id, const std::string& paramText) {
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
        EXPECT_NE(effect, nullptr);
        effect->system = system.get();
        effect->init(paramText.c_str());
        return effect;
    }

    void fillChannels(float value) {
        std::fill(system->syncChannels, system->syncChannels + Demo::syncChannelCount, value);
    }

    std::string tone;
};

std::vector<std::pair<std::string, std::string>> messages() {
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& m : platform::recordedMessages()) list.emplace_back(m.title, m.text);
    return list;
}

}  // namespace

// playStream positions by trunc(seconds * 176400) bytes, 4 bytes a frame; a position before
// the start or past the end is not applied and the stream plays from its start.
TEST_F(SoundEffectTest, PlayStreamPositionsByTheByteRule) {
    Demo::initSound(nullptr);
    const struct {
        double seconds;
        int64_t frame;
    } cases[] = {
        {0.0, 0},         {1.0, 44100},  {12.52, 552132}, {2.5, 110250},
        {0.00001, 0},     // 1.764 bytes: byte 1, frame 0
        {0.0001, 4},      // 17.64 bytes: byte 17, frame 4
        {-3.0, 0},        {1000.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Demo::StreamHandle stream = Demo::openStream(tone.c_str());
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(Demo::currentStream(), stream);
        Demo::playStream(c.seconds);
        EXPECT_EQ(platform::audioStreamPosition(stream), c.frame);
        platform::stepClock(441);
        EXPECT_EQ(platform::audioStreamPosition(stream), c.frame + 441);
        Demo::stopStream(stream);
        EXPECT_FALSE(platform::isAudioStreamPlaying(stream));
    }
    EXPECT_TRUE(platform::recordedMessages().empty());
}

// The first render starts the music at localTime - start + params[0] and leaves every channel
// as it was; the next render writes the spectrum into channels 0 to 511 and nothing else.
TEST_F(SoundEffectTest, FirstRenderStartsPlaybackAndLeavesTheChannels) {
    auto effect = makeEffect(48, "Sound file=" + tone + "\r\n");
    auto* sound = dynamic_cast<Demo::SoundFileEffect*>(effect.get());
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->loaded);
    float params[100] = {12.5f};
    fillChannels(7.0f);

    sound->render(params, 0.02f, 0.016f, 0.0f, 200.0f);
    EXPECT_TRUE(sound->started);
    for (int i = 0; i < Demo::syncChannelCount; ++i) ASSERT_EQ(system->syncChannels[i], 7.0f) << i;
    // 12.52 s in by the byte rule; 0.02f is 0.0199999995..., so the byte is 2208527 (frame
    // 552131), not 2208528.
    EXPECT_EQ(platform::audioStreamPosition(Demo::currentStream()), 552131);

    platform::stepClock(735);
    sound->render(params, 0.0367f, 0.016f, 0.0f, 200.0f);
    EXPECT_NEAR(system->syncChannels[toneBand], toneAmplitude, 0.03);
    EXPECT_LT(system->syncChannels[toneBand + 10], 0.02f);
    for (int i = Demo::spectrumChannelCount; i < Demo::syncChannelCount; ++i)
        ASSERT_EQ(system->syncChannels[i], 7.0f) << i;
    EXPECT_EQ(platform::audioStreamPosition(Demo::currentStream()), 552131 + 735)
        << "a started stream is never moved again";
    EXPECT_TRUE(platform::recordedMessages().empty());
}

// What each "Sound file" value leads to, in messages and in what the first render does.
TEST_F(SoundEffectTest, SoundFileValuesAndTheirMessages) {
    std::string corrupt = audiotest::tempPath("corrupt.wav");
    std::ofstream(corrupt) << "RIFF....WAVE but nothing more";
    const std::pair<std::string, std::string> missingKey = {
        "Sound file",
        "Error: An effect requested a parameter which was not specified in the demoscript "
        "(spelling misstake?)"};
    const std::pair<std::string, std::string> notFound = {"BASS", "BASS error, file not found?"};
    const std::pair<std::string, std::string> cannotPlay = {"BASS",
                                                            "BASS error, can not play stream?"};
    const struct {
        std::string paramText;
        bool loaded;
        std::vector<std::pair<std::string, std::string>> afterInit, afterRender;
    } cases[] = {
        {"Sound file=\r\n", false, {}, {}},
        {"Texture=a.jpg\r\n", false, {missingKey}, {missingKey}},
        {"Sound file=" + audiotest::tempPath("missing.ogg") + "\r\n", true, {notFound},
         {notFound, cannotPlay}},
        {"Sound file=" + corrupt + "\r\n", true, {notFound}, {notFound, cannotPlay}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paramText);
        platform::clearRecordedMessages();
        auto effect = makeEffect(48, c.paramText);
        auto* sound = static_cast<Demo::SoundFileEffect*>(effect.get());
        EXPECT_EQ(sound->loaded, c.loaded);
        EXPECT_EQ(messages(), c.afterInit);
        fillChannels(7.0f);
        float params[100] = {};
        sound->render(params, 0.1f, 0.016f, 0.0f, 10.0f);
        sound->render(params, 0.2f, 0.016f, 0.0f, 10.0f);
        EXPECT_EQ(messages(), c.afterRender);
        EXPECT_EQ(system->syncChannels[0], 7.0f) << "nothing to read the spectrum of";
    }
}

// A soundtrack cut short decodes while the show loads on: its one line comes when the stream
// is first waited for (the first render), or when the effect is dropped without having played.
TEST_F(SoundEffectTest, ACutSoundtrackIsNamedOnceWhetherItPlaysOrNot) {
    std::ifstream in(tone, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = audiotest::tempPath("cut.wav");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::string line = cut + ": truncated (";
    auto countLines = [&line](const std::string& said) {
        size_t count = 0;
        for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++count;
        return count;
    };
    for (bool plays : {true, false}) {
        SCOPED_TRACE(plays ? "plays" : "dropped");
        testing::internal::CaptureStderr();
        auto effect = makeEffect(48, "Sound file=" + cut + "\r\n");
        if (plays) {
            float params[100] = {};
            effect->render(params, 0.1f, 0.016f, 0.0f, 10.0f);
            effect->render(params, 0.2f, 0.016f, 0.0f, 10.0f);
            EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1u);
            testing::internal::CaptureStderr();
            effect.reset();
            EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 0u);
        } else {
            effect.reset();
            EXPECT_EQ(countLines(testing::internal::GetCapturedStderr()), 1u);
        }
    }
    EXPECT_TRUE(platform::recordedMessages().empty());
}

// The second init makes its stream current: both effects then start and read that one.
TEST_F(SoundEffectTest, TwoSoundtracksShareTheStreamOpenedLast) {
    auto first = makeEffect(48, "Sound file=" + tone + "\r\n");
    Demo::StreamHandle firstStream = Demo::currentStream();
    auto second = makeEffect(48, "Sound file=" + tone + "\r\n");
    Demo::StreamHandle secondStream = Demo::currentStream();
    ASSERT_NE(firstStream, secondStream);
    float params[100] = {};
    first->render(params, 1.0f, 0.016f, 0.0f, 10.0f);
    EXPECT_FALSE(platform::isAudioStreamPlaying(firstStream));
    EXPECT_TRUE(platform::isAudioStreamPlaying(secondStream));
}

TEST_F(SoundEffectTest, MidiEffectWritesEachTracksPairFromItsFile) {
    // Division 480 at the default 120 beats per minute: 480 ticks are 0.5 seconds. Track 0
    // has note-offs at 0.5 s and 1.5 s, track 1 one at 1.0 s.
    const std::vector<uint8_t> bytes = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 10, 0x83, 0x60, 0x80, 60, 0, 0x87, 0x40, 0x80, 62, 0,
        'M', 'T', 'r', 'k', 0, 0, 0, 5, 0x87, 0x40, 0x81, 64, 0,
    };
    std::string path = audiotest::tempPath("sync.mid");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    auto effect = makeEffect(49, "MIDI File=" + path + "\r\n");
    auto* midi = static_cast<Demo::MidiFileEffect*>(effect.get());
    ASSERT_NE(midi->midi, nullptr);
    ASSERT_EQ(midi->midi->trackCount, 2);
    fillChannels(7.0f);
    midi->render(nullptr, 1.0f, 0.016f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(system->syncChannels[512], 0.5f);
    EXPECT_FLOAT_EQ(system->syncChannels[513], -0.5f);
    EXPECT_EQ(system->syncChannels[514], 7.0f);
    EXPECT_EQ(system->syncChannels[515], 7.0f);
    EXPECT_EQ(system->syncChannels[511], 7.0f);
    EXPECT_EQ(system->syncChannels[516], 7.0f);

    // An empty value keeps no file; a file that cannot be read is silent too.
    for (const std::string& text : {std::string("MIDI File=\r\n"),
                                   "MIDI File=" + audiotest::tempPath("none.mid") + "\r\n"}) {
        SCOPED_TRACE(text);
        auto quiet = makeEffect(49, text);
        fillChannels(7.0f);
        quiet->render(nullptr, 0.25f, 0.016f, 0.0f, 10.0f);
        EXPECT_EQ(system->syncChannels[512], 7.0f);
    }
    EXPECT_TRUE(platform::recordedMessages().empty());
}
