#include "audio_fixtures.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using audiotest::OfflineAudioTest;

namespace {

std::vector<float> spectrumOf(platform::AudioStream stream) {
    std::vector<float> bands(platform::spectrumBandCount, -1.0f);
    EXPECT_TRUE(platform::readAudioSpectrum(stream, bands.data()));
    return bands;
}

}  // namespace

// A sine centred on band k shows its amplitude in band k, half of it in the two neighbours
// (the Hann window) and next to nothing elsewhere, whatever the file's format, rate and
// channels: the spectrum is of the mono mix (L + R) / 2 at 44100 Hz.
TEST_F(OfflineAudioTest, SpectrumOfASinePeaksInItsBandAtItsAmplitude) {
    const struct {
        const char* name;
        int format, rate, channels;
        double left, right;
        int band;
        double expected, tolerance;
    } cases[] = {
        {"full.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 1.0, 0.0, 40, 1.0, 0.01},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0.5, 0.5, 100, 0.5, 0.01},
        {"left.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 0.8, 0.0, 64, 0.4, 0.01},
        {"half-rate.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.8, 0.0, 40, 0.8, 0.03},
        {"48k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 0.5, 0.5, 200, 0.5, 0.03},
        {"tune.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.5, 0.5, 30, 0.5, 0.05},
        {"tune.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 0.5, 0.5, 30, 0.5, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = audiotest::tempPath(c.name);
        const double amplitude[2] = {c.left, c.right};
        audiotest::writeSine(path, c.format, c.rate, c.channels, 2.0,
                             audiotest::bandHertz(c.band), amplitude);
        platform::AudioStream stream = platform::openAudioStream(path.c_str());
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(platform::playAudioStream(stream));
        stepSeconds(1.0);
        std::vector<float> bands = spectrumOf(stream);
        EXPECT_NEAR(bands[c.band], c.expected, c.expected * c.tolerance);
        EXPECT_NEAR(bands[c.band - 1], c.expected / 2, c.expected * 2 * c.tolerance);
        EXPECT_NEAR(bands[c.band + 1], c.expected / 2, c.expected * 2 * c.tolerance);
        float elsewhere = 0.0f;
        for (int k = 0; k < platform::spectrumBandCount; ++k)
            if (std::abs(k - c.band) > 3) elsewhere = std::max(elsewhere, bands[k]);
        EXPECT_LT(elsewhere, 0.02 * c.expected);
        // The same clock reading gives the same spectrum, bit for bit.
        EXPECT_EQ(spectrumOf(stream), bands);
        platform::stopAudioStream(stream);
    }
    EXPECT_TRUE(platform::recordedMessages().empty());
}

// Every file becomes 44100 frames a second, so stream positions mean the same whatever the
// file's rate.
TEST_F(OfflineAudioTest, ConvertedStreamsKeepTheirLength) {
    for (int rate : {8000, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        std::string path = audiotest::tempPath(std::to_string(rate) + ".wav");
        const double amplitude[1] = {0.5};
        audiotest::writeSineWav(path, rate, 1, 0.5, 300.0, amplitude);
        platform::AudioPcm pcm;
        ASSERT_TRUE(platform::audioStreamPcm(platform::openAudioStream(path.c_str()), pcm));
        EXPECT_EQ(pcm.frames, 22050);
    }
}

// A closed stream is gone (its handle names nothing) and its slot serves the next stream, so
// reopening a soundtrack again and again never runs out of streams.
TEST_F(OfflineAudioTest, ClosedStreamsFreeTheirSlots) {
    const std::string path = audiotest::tempPath("close.wav");
    const double amplitude[1] = {0.5};
    audiotest::writeSineWav(path, 44100, 1, 0.1, 300.0, amplitude);
    const platform::AudioStream first = platform::openAudioStream(path.c_str());
    const platform::AudioStream second = platform::openAudioStream(path.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    platform::playAudioStream(first);
    platform::closeAudioStream(first);
    platform::AudioPcm pcm;
    EXPECT_FALSE(platform::audioStreamPcm(first, pcm));
    EXPECT_EQ(platform::audioStreamPosition(first), -1);
    EXPECT_TRUE(platform::audioStreamPcm(second, pcm));
    for (int i = 0; i < 600; ++i) {  // more than the stream table holds
        const platform::AudioStream again = platform::openAudioStream(path.c_str());
        ASSERT_EQ(again, first) << "reopening " << i;
        platform::closeAudioStream(again);
    }
    platform::closeAudioStream(0);  // no stream: nothing happens
}

// A stream opened in the background is the stream openAudioStream gives, whole or cut short:
// the same samples, and the same words, from finishAudioStream instead of the open. Only a
// file that gives no stream is reported by the open itself.
TEST_F(OfflineAudioTest, BackgroundOpenGivesTheSameStreamAndProblem) {
    const std::string whole = audiotest::tempPath("whole.ogg");
    const double amplitude[2] = {0.5, 0.25};
    audiotest::writeSine(whole, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 8.0, 440.0, amplitude);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = audiotest::tempPath("cut.ogg");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 4);

    for (const std::string& path : {whole, cut}) {
        SCOPED_TRACE(path);
        std::string openProblem = "x", startProblem = "x", decodeProblem = "x";
        const platform::AudioStream opened = platform::openAudioStream(path.c_str(), &openProblem);
        const platform::AudioStream started = platform::startAudioStream(path.c_str(), &startProblem);
        ASSERT_NE(opened, 0u);
        ASSERT_NE(started, 0u);
        EXPECT_EQ(startProblem, "");
        EXPECT_EQ(platform::finishAudioStream(started, &decodeProblem), platform::AudioDecode::Decoded);
        EXPECT_TRUE(platform::isAudioStreamDecoded(started));
        EXPECT_EQ(decodeProblem, openProblem);
        platform::AudioPcm a, b;
        ASSERT_TRUE(platform::audioStreamPcm(opened, a));
        ASSERT_TRUE(platform::audioStreamPcm(started, b));
        ASSERT_GT(a.frames, 0);
        EXPECT_EQ(openProblem.empty(), path == whole) << openProblem;
        EXPECT_TRUE(std::equal(a.samples, a.samples + a.frames * 2, b.samples, b.samples + b.frames * 2));
    }
    std::string problem;
    EXPECT_EQ(platform::startAudioStream(audiotest::tempPath("missing.ogg").c_str(), &problem), 0u);
    EXPECT_EQ(problem, "cannot open (No such file or directory)");
    EXPECT_EQ(platform::finishAudioStream(0, &problem), platform::AudioDecode::NoStream);
    EXPECT_EQ(problem, "");
}

// Every call on a stream still decoding waits for it, so it plays from the position set like
// any other; closing one mid-decode (here several times over) cancels the decode, and closing
// audio with streams decoding frees them all.
TEST_F(OfflineAudioTest, DecodingStreamsWaitWhenUsedAndCloseWhileDecoding) {
    const std::string path = audiotest::tempPath("long.flac");
    const double amplitude[1] = {0.5};
    audiotest::writeSine(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1, 60.0, 440.0, amplitude);

    const platform::AudioStream stream = platform::startAudioStream(path.c_str());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(platform::setAudioStreamPosition(stream, 4 * 44100 * 50));
    ASSERT_TRUE(platform::playAudioStream(stream));
    platform::stepClock(441);
    EXPECT_EQ(platform::audioStreamPosition(stream), 44100 * 50 + 441);
    platform::AudioPcm pcm;
    ASSERT_TRUE(platform::audioStreamPcm(stream, pcm));
    EXPECT_EQ(pcm.frames, 44100 * 60);

    for (int i = 0; i < 5; ++i) {
        const platform::AudioStream dropped = platform::startAudioStream(path.c_str());
        ASSERT_NE(dropped, 0u);
        platform::closeAudioStream(dropped);
        EXPECT_EQ(platform::finishAudioStream(dropped), platform::AudioDecode::NoStream);
    }
    ASSERT_NE(platform::startAudioStream(path.c_str()), 0u);
    ASSERT_NE(platform::startAudioStream(path.c_str()), 0u);
    platform::closeAudio();
}

// Offline, a playing stream moves with the clock sample for sample; stopping freezes it, a
// stopped stream sounds silent, and playing again goes on from where it stopped.
TEST_F(OfflineAudioTest, PositionFollowsTheClockAndStopFreezesIt) {
    std::string path = audiotest::tempPath("tone.wav");
    const double amplitude[1] = {0.5};
    audiotest::writeSineWav(path, 44100, 1, 3.0, audiotest::bandHertz(50), amplitude);
    platform::AudioStream stream = platform::openAudioStream(path.c_str());
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(platform::audioStreamPosition(stream), 0);
    EXPECT_FALSE(platform::isAudioStreamPlaying(stream));
    stepSeconds(5.0);  // a stopped stream does not move
    EXPECT_EQ(platform::audioStreamPosition(stream), 0);

    ASSERT_TRUE(platform::setAudioStreamPosition(stream, 4 * 1000 + 3));  // frame 1000
    ASSERT_TRUE(platform::playAudioStream(stream));
    platform::stepClock(441);
    EXPECT_EQ(platform::audioStreamPosition(stream), 1441);
    EXPECT_TRUE(platform::isAudioStreamPlaying(stream));

    platform::stopAudioStream(stream);
    platform::stepClock(10000);
    EXPECT_EQ(platform::audioStreamPosition(stream), 1441);
    EXPECT_FALSE(platform::isAudioStreamPlaying(stream));
    std::vector<float> silent = spectrumOf(stream);
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0.0f);

    ASSERT_TRUE(platform::playAudioStream(stream));
    platform::stepClock(59);
    EXPECT_EQ(platform::audioStreamPosition(stream), 1500);
    // Past its end the stream has stopped sounding.
    EXPECT_FALSE(platform::setAudioStreamPosition(stream, 4 * (3 * 44100 + 1)));
    EXPECT_EQ(platform::audioStreamPosition(stream), 1500);
    stepSeconds(3.0);
    EXPECT_FALSE(platform::isAudioStreamPlaying(stream));
}

// What a capture tool muxes: the recorded plays and stops, replayed on the clock's frame grid.
TEST_F(OfflineAudioTest, RenderAudioReplaysExactlyWhatPlayed) {
    std::string path = audiotest::tempPath("tone.wav");
    const double amplitude[2] = {0.5, -0.25};
    audiotest::writeSineWav(path, 44100, 2, 1.0, 440.0, amplitude);
    platform::AudioStream stream = platform::openAudioStream(path.c_str());
    ASSERT_NE(stream, 0u);
    platform::AudioPcm pcm;
    ASSERT_TRUE(platform::audioStreamPcm(stream, pcm));
    ASSERT_EQ(pcm.frames, 44100);
    EXPECT_EQ(std::string(pcm.path), path);

    platform::stepClock(100);  // silence, then frames 2000.. from clock frame 100 to 300
    platform::setAudioStreamPosition(stream, 4 * 2000);
    platform::playAudioStream(stream);
    platform::stepClock(200);
    platform::stopAudioStream(stream);
    platform::stepClock(100);

    std::vector<int16_t> out(2 * 400, 1);
    platform::renderAudio(0, 400, out.data());
    for (int f = 0; f < 400; ++f) {
        SCOPED_TRACE(f);
        bool playing = f >= 100 && f < 300;
        int source = 2000 + (f - 100);
        ASSERT_EQ(out[2 * f], playing ? pcm.samples[2 * source] : 0);
        ASSERT_EQ(out[2 * f + 1], playing ? pcm.samples[2 * source + 1] : 0);
    }
}

TEST_F(OfflineAudioTest, MissingCorruptAndUnstartedFilesGiveNoStream) {
    std::string corrupt = audiotest::tempPath("corrupt.ogg");
    std::ofstream(corrupt) << "OggS but not really an ogg file";
    EXPECT_EQ(platform::openAudioStream(audiotest::tempPath("missing.ogg").c_str()), 0u);
    EXPECT_EQ(platform::openAudioStream(corrupt.c_str()), 0u);
    EXPECT_EQ(platform::openAudioStream(nullptr), 0u);
    EXPECT_FALSE(platform::playAudioStream(0));
    EXPECT_FALSE(platform::setAudioStreamPosition(7, 0));
    EXPECT_EQ(platform::audioStreamPosition(0), -1);
    float bands[platform::spectrumBandCount] = {3.0f};
    EXPECT_FALSE(platform::readAudioSpectrum(0, bands));
    EXPECT_EQ(bands[0], 3.0f);

    std::string good = audiotest::tempPath("good.wav");
    const double amplitude[1] = {0.5};
    audiotest::writeSineWav(good, 8000, 1, 0.1, 440.0, amplitude);
    platform::closeAudio();
    EXPECT_EQ(platform::openAudioStream(good.c_str()), 0u) << "audio is not started";
}

// The device path on SDL's dummy driver: the callback consumes the playing stream from the
// position set, and stops consuming when the stream is stopped.
TEST(DummyDeviceAudio, CallbackPlaysFromThePositionAndStops) {
    platform::useRealClock();
    platform::selectAudioMode(platform::AudioMode::DummyDevice);
    ASSERT_TRUE(platform::startAudio());
    std::string path = audiotest::tempPath("tone.wav");
    const double amplitude[1] = {0.5};
    audiotest::writeSineWav(path, 44100, 1, 10.0, 440.0, amplitude);
    platform::AudioStream stream = platform::openAudioStream(path.c_str());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(platform::setAudioStreamPosition(stream, platform::audioBytesPerSecond * 2));
    ASSERT_TRUE(platform::playAudioStream(stream));
    // Wait (with a generous bound, not a timing check) until the device has consumed audio.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (platform::audioStreamPosition(stream) <= 2 * 44100 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(platform::audioStreamPosition(stream), 2 * 44100);
    EXPECT_TRUE(platform::isAudioStreamPlaying(stream));
    std::vector<float> bands(platform::spectrumBandCount);
    EXPECT_TRUE(platform::readAudioSpectrum(stream, bands.data()));

    platform::stopAudioStream(stream);
    int64_t stoppedAt = platform::audioStreamPosition(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(platform::audioStreamPosition(stream) - stoppedAt, 1024)
        << "at most a callback that was already running";
    EXPECT_FALSE(platform::isAudioStreamPlaying(stream));
    platform::closeAudio();
}

// A whole file held in memory decodes to the samples a stream of the file plays, whatever
// the format (the virtual file must seek and report its length as a real one); bytes that are
// no sound file give nothing.
TEST_F(OfflineAudioTest, BytesInMemoryDecodeAsTheirFile) {
    const struct {
        const char* name;
        int format, rate, channels;
    } cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2},
        {"48k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2},
        {"three.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 3},
        {"tune.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
        {"tune.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = audiotest::tempPath(c.name);
        const double amplitude[3] = {0.5, 0.25, 0.75};
        audiotest::writeSine(path, c.format, c.rate, c.channels, 0.3, 440.0, amplitude);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        platform::AudioPcm played;
        ASSERT_TRUE(platform::audioStreamPcm(platform::openAudioStream(path.c_str()), played));
        std::vector<int16_t> pcm = {1, 2, 3};
        ASSERT_TRUE(platform::decodeAudioBytes(bytes.data(), bytes.size(), pcm));
        ASSERT_GT(played.frames, 0);
        EXPECT_EQ(pcm, std::vector<int16_t>(played.samples, played.samples + played.frames * 2));
    }

    // A length limit keeps exactly the first seconds of the full decode.
    const std::string longPath = audiotest::tempPath("long.wav");
    const double amplitude[1] = {0.5};
    audiotest::writeSine(longPath, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2.5, 440.0, amplitude);
    std::ifstream longIn(longPath, std::ios::binary);
    const std::vector<uint8_t> longBytes((std::istreambuf_iterator<char>(longIn)),
                                         std::istreambuf_iterator<char>());
    std::vector<int16_t> whole, first;
    ASSERT_TRUE(platform::decodeAudioBytes(longBytes.data(), longBytes.size(), whole));
    ASSERT_TRUE(platform::decodeAudioBytes(longBytes.data(), longBytes.size(), first, 1));
    ASSERT_EQ(whole.size(), size_t(2.5 * 44100) * 2);
    EXPECT_EQ(first, std::vector<int16_t>(whole.begin(), whole.begin() + 44100 * 2));

    const std::string text = "OggS but not really an ogg file";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"nothing", {}},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"wave header only", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& c : bad) {
        std::vector<int16_t> pcm = {1, 2, 3};
        EXPECT_FALSE(platform::decodeAudioBytes(c.bytes.data(), c.bytes.size(), pcm)) << c.name;
        EXPECT_TRUE(pcm.empty()) << c.name;
    }
    EXPECT_TRUE(platform::recordedMessages().empty());
}
