// The soundtrack's answers for the studio's page, from WAV files written here: the waveform's
// extremes where the sound plays and silence before it, the spectrogram's bright row where a
// sine's frequency maps, the file and its content type, and what is kept across reloads.
#include "studio/studio_media.h"

#include "assets/image_codec.h"
#include "support/image_fixtures.h"
#include "support/show_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

using lamina::studio::StudioMedia;
using nlohmann::json;

lamina::ShowMedia soundAt(const std::string& path, double start, double position) {
    lamina::ShowMedia media;
    media.soundPath = path;
    media.soundStart = start;
    media.soundPosition = position;
    return media;
}

int brightness(const lamina::assets::Image& image, int x, int y) {
    const uint8_t* p = image.at(x, y);
    return p[0] + p[1] + p[2];
}

class StudioMediaTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::freshDirectory("studio_media"); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(testsupport::writeBytes(path, bytes));
        return path;
    }
    std::string dir;
};

// Three seconds of a square wave of 20 frames a period: a quarter of full scale for the first
// half second, half of it after. The sound starts 2 s into the show from 0.5 s into the file,
// so the show hears half scale from 2 s to 4.5 s and nothing before.
TEST_F(StudioMediaTest, WaveformHoldsTheExtremesWhereTheSoundPlays) {
    const std::vector<uint8_t> wav = testsupport::stereoWav(3 * 44100, [](uint32_t i) {
        const int16_t level = i < 22050 ? 8192 : 16384;
        return static_cast<int16_t>(i % 20 < 10 ? level : -level);
    });
    const std::string path = write("square.wav", wav);
    StudioMedia media;
    media.update(soundAt(path, 2.0, 0.5));

    // Read and analysed on a thread of its own; nothing is there until the main thread takes it.
    EXPECT_EQ(media.state(), StudioMedia::State::Analysing);
    EXPECT_EQ(media.waveform().status, 503);
    EXPECT_EQ(media.spectrogram().status, 503);
    EXPECT_EQ(media.sound().status, 503);

    media.wait();
    ASSERT_EQ(media.state(), StudioMedia::State::Ready);
    const lamina::studio::ApiResponse sound = media.sound();
    EXPECT_EQ(sound.status, 200);
    EXPECT_EQ(sound.contentType, "audio/wav");
    EXPECT_EQ(sound.body, std::string(wav.begin(), wav.end()));
    ASSERT_TRUE(media.soundSeconds());
    EXPECT_NEAR(*media.soundSeconds(), 2.5, 1e-9);
    const lamina::studio::ApiResponse answer = media.waveform();
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "application/json");
    const json waveform = json::parse(answer.body);

    // 4.5 s in columns of 1 ms, the finest step within the column limit.
    EXPECT_EQ(waveform["start"], 0);
    EXPECT_EQ(waveform["step"], 0.001);
    EXPECT_EQ(waveform["spectrogram_step"], 0.005);
    ASSERT_EQ(waveform["low"].size(), 4500u);
    ASSERT_EQ(waveform["high"].size(), 4500u);
    for (size_t c = 0; c < 4500; ++c) {
        if (c >= 1999 && c <= 2001) continue;  // the column the sound starts in may hold both
        SCOPED_TRACE(c);
        const double expected = c < 2000 ? 0.0 : 0.5;
        ASSERT_EQ(waveform["high"][c].get<double>(), expected);
        ASSERT_EQ(waveform["low"][c].get<double>(), -expected);
    }

    // The same file in the same place keeps its analysis; another place makes a new one.
    media.update(soundAt(path, 2.0, 0.5));
    EXPECT_EQ(media.state(), StudioMedia::State::Ready);
    media.update(soundAt(path, 1.0, 0.5));
    EXPECT_EQ(media.state(), StudioMedia::State::Analysing);
    media.wait();
    EXPECT_EQ(json::parse(media.waveform().body)["low"].size(), 3500u);
}

// A sine at the centre of spectrum band k lights the row whose range holds band position k:
// row floor(128 log2(k) / 9) from the bottom.
TEST_F(StudioMediaTest, SpectrogramLightsTheRowOfTheFrequency) {
    const double pi = 3.14159265358979323846;
    for (int band : {8, 64, 300}) {
        SCOPED_TRACE(band);
        const double hertz = band * 44100.0 / 1024.0;
        const std::vector<uint8_t> wav = testsupport::stereoWav(2 * 44100, [&](uint32_t i) {
            return static_cast<int16_t>(std::lround(16384.0 * std::sin(2 * pi * hertz * i / 44100.0)));
        });
        const std::string path = write("sine" + std::to_string(band) + ".wav", wav);
        StudioMedia media;
        media.update(soundAt(path, 1.0, 0.0));
        media.wait();
        ASSERT_EQ(media.state(), StudioMedia::State::Ready);
        const lamina::studio::ApiResponse answer = media.spectrogram();
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "image/png");
        const auto image = lamina::assets::decodePng(std::vector<uint8_t>(answer.body.begin(), answer.body.end()));
        ASSERT_TRUE(image);
        // 3 s of grid (silence, then the sound) in columns of 5 ms.
        ASSERT_EQ(image->width, 600);
        ASSERT_EQ(image->height, lamina::studio::spectrogramRows);

        // At 2 s, a second into the sine: the brightest rows are the band's own and, where
        // rows are narrower than bands, its neighbours that lie nearer to it than to any other.
        const int column = 400;
        const int row = static_cast<int>(std::floor(128.0 * std::log2(band) / 9.0));
        int peak = 0;
        for (int y = 0; y < image->height; ++y) peak = std::max(peak, brightness(*image, column, y));
        EXPECT_EQ(brightness(*image, column, image->height - 1 - row), peak);
        for (int y = 0; y < image->height; ++y)
            if (brightness(*image, column, y) == peak) {
                EXPECT_LE(std::abs(image->height - 1 - y - row), 1) << y;
            }
        // Rows far from it, and every row before the sound starts, are dark.
        for (int y = 0; y < image->height; ++y) {
            if (std::abs(image->height - 1 - y - row) > 20) {
                EXPECT_LT(brightness(*image, column, y), peak / 2) << y;
            }
            EXPECT_LE(brightness(*image, 100, y), 10) << y;
        }
    }
}

// Nothing to show: no file named, a file that is not there, bytes that do not decode (still
// served, the browser may know better).
TEST_F(StudioMediaTest, AnswersWithoutASoundtrack) {
    const std::string garbage = write("noise.ogg", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
    const struct {
        const char* name;
        lamina::ShowMedia media;
        StudioMedia::State state;
        int soundStatus;
    } cases[] = {{"no file named", lamina::ShowMedia(), StudioMedia::State::NoSound, 404},
                 {"missing", soundAt(dir + "/gone.wav", 0, 0), StudioMedia::State::NoSound, 404},
                 {"undecodable", soundAt(garbage, 0, 0), StudioMedia::State::Failed, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioMedia media;
        media.update(c.media);
        media.wait();
        EXPECT_EQ(media.state(), c.state);
        EXPECT_FALSE(media.soundSeconds());
        EXPECT_EQ(media.waveform().status, 200);
        EXPECT_EQ(media.waveform().body, "{}");
        EXPECT_EQ(media.spectrogram().status, 404);
        EXPECT_EQ(media.sound().status, c.soundStatus);
    }
}

TEST(StudioMediaNames, ContentTypeFollowsTheExtension) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {{"data/music.ogg", "audio/ogg"}, {"a.WAV", "audio/wav"},    {"b.flac", "audio/flac"},
                 {"c.mp3", "audio/mpeg"},         {"d.opus", "application/octet-stream"},
                 {"wav", "application/octet-stream"}, {"e.wav.txt", "application/octet-stream"}};
    for (const auto& c : cases) EXPECT_EQ(lamina::studio::soundContentType(c.path), c.type) << c.path;
}

TEST(StudioMediaGrid, StepKeepsTheSoundtrackWithinTheColumnLimit) {
    const struct {
        double seconds;
        double step;
    } cases[] = {{4.5, 0.001}, {40.0, 0.001}, {40.1, 0.002}, {219.5, 0.01}, {600.0, 0.02}, {3600.0, 0.1}};
    for (const auto& c : cases) EXPECT_EQ(lamina::studio::waveformStep(c.seconds), c.step) << c.seconds;
}

}  // namespace
