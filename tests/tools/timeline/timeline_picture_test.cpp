// `lamina script timeline` on a small show written here: where its bars, marks, notes and
// waveform land in the PNG, and what it does with missing media and bad input.
#include "timeline_command.h"
#include "script/script_toml.h"
#include "timeline/timeline_layout.h"
#include "timeline/timeline_picture.h"

#include "assets/midi_writer.h"
#include "audio/audio_fixtures.h"
#include "script/demo_file.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const char* const showToml = R"(tempo = 120.0

[[effect]]
name = "tone"
type = "sound-file"
text = ["Sound file=tone.wav"]

[[effect]]
name = "notes"
type = "midi-file"
text = ["MIDI File=notes.mid"]

[[effect]]
name = "backdrop"
type = "clear-colour"

[[effect]]
name = "flash"
type = "fade"

[[event]]
effect = "tone"
start = 1.0
duration = 9.0
layer = 0

[[event]]
effect = "notes"
start = 1.0
duration = 9.0
layer = 0

[[event]]
effect = "backdrop"
start = 0.0
duration = 4.0
layer = 2

[[event]]
effect = "backdrop"
start = 6.0
duration = 3.0
layer = 2

[[event]]
name = "flash"
effect = "flash"
start = 2.0
duration = 5.0
layer = 5

[[animator]]
event = "flash"
param = "alpha"
base = 1.0
)";

// The same events as the layout sees them, and the picture's frame: 0 to 10 s, beats from
// the MIDI event's start, one MIDI track with note-offs.
const std::vector<lamina::TimelineBar> showBars = {
    {1, 10, 0, "tone", false}, {1, 10, 0, "notes", false}, {0, 4, 2, "backdrop", false},
    {6, 9, 2, "backdrop", false}, {2, 7, 5, "flash", true}};
const lamina::TimelineFrame showFrame{0, 10, 1000, 120, 1.0, 1};

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One track at 120 BPM (480 ticks a beat): note-offs at 0.5 s and 1.0 s.
void writeNotes(const fs::path& path) {
    lamina::assets::MidiTrackData track;
    track.messages = {{0, 0xFF, 0x51, 0, {0x07, 0xA1, 0x20}},
                      {0, 0x90, 60, 100, {}}, {480, 0x80, 60, 0, {}},
                      {480, 0x90, 62, 100, {}}, {960, 0x80, 62, 0, {}}};
    const std::vector<uint8_t> bytes = lamina::assets::writeMidi({track}, 480);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class Png {
public:
    explicit Png(const fs::path& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface_); }
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // 8-bit red, green, blue.
    std::array<int, 3> at(double x, double y) const {
        const int stride = cairo_image_surface_get_stride(surface_);
        const auto* row = cairo_image_surface_get_data(surface_) + static_cast<int>(y) * stride;
        uint32_t v = 0;
        std::memcpy(&v, row + static_cast<int>(x) * 4, 4);
        return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
    }
    // Bars are the only coloured things in the layer rows (rows, grid and text are grey).
    bool coloured(double x, double y) const {
        auto p = at(x, y);
        return *std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end()) > 25;
    }

private:
    cairo_surface_t* surface_;
};

class TimelinePicture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(audiotest::tempPath("show"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        writeText(dir / "show.toml", showToml);
        const double amplitude[2] = {0.5, 0.5};
        audiotest::writeSineWav((dir / "tone.wav").string(), 44100, 2, 4.0, 440.0, amplitude);
        writeNotes(dir / "notes.mid");
    }

    int run(const std::string& input, const fs::path& png, std::string& err) {
        lamina::TimelineOptions options;
        options.input = input;
        options.png = png.string();
        options.from = 0.0;
        options.to = 10.0;
        options.width = 1000;
        ::testing::internal::CaptureStderr();
        int code = lamina::drawShowTimeline(options);
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    fs::path dir;
};

// From the TOML and from its compiled demo file: bars from start to end on their layer's row,
// the animator's stripe, the note-offs and the sound where they play.
TEST_F(TimelinePicture, DrawsEventsNotesAndSoundWhereTheyPlay) {
    Demo::DemoScript script;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml(showToml, "show.toml", script, error)) << error;
    const std::vector<uint8_t> demo = Demo::writeDemoFile(script);
    writeText(dir / "show.demo", std::string(demo.begin(), demo.end()));

    const lamina::TimelineLayout l = lamina::layoutTimeline(showBars, showFrame);
    ASSERT_GT(l.plotLeft, 0);
    ASSERT_LT(l.plotRight, l.width);
    ASSERT_GT(l.plotRight - l.plotLeft, 0.85 * l.width);
    const double pixelsPerSecond = (l.plotRight - l.plotLeft) / 10.0;
    auto x = [&](double t) { return l.plotLeft + t * pixelsPerSecond; };

    for (const char* input : {"show.toml", "show.demo"}) {
        SCOPED_TRACE(input);
        std::string err;
        ASSERT_EQ(run((dir / input).string(), dir / "t.png", err), 0) << err;
        EXPECT_EQ(err, "");
        Png png(dir / "t.png");
        ASSERT_TRUE(png.ok());
        ASSERT_EQ(png.width(), l.width);
        ASSERT_EQ(png.height(), l.height);

        // Along the top pixel row of each layer's first lane, the coloured runs are the bars.
        const struct {
            int layer;
            std::vector<std::pair<double, double>> bars;  // seconds
        } rows[] = {{2, {{0, 4}, {6, 9}}}, {5, {{2, 7}}}, {3, {}}};
        for (const auto& row : rows) {
            const double y = l.layers[static_cast<size_t>(row.layer)].band.top + 2;
            std::vector<std::pair<int, int>> runs;
            for (int px = static_cast<int>(l.plotLeft); px < static_cast<int>(l.plotRight); ++px) {
                if (!png.coloured(px, y)) continue;
                if (!runs.empty() && runs.back().second == px) runs.back().second = px + 1;
                else runs.push_back({px, px + 1});
            }
            ASSERT_EQ(runs.size(), row.bars.size()) << "layer " << row.layer;
            for (size_t i = 0; i < runs.size(); ++i) {
                EXPECT_NEAR(runs[i].first, x(row.bars[i].first), 1.0) << "layer " << row.layer;
                EXPECT_NEAR(runs[i].second, x(row.bars[i].second), 1.0) << "layer " << row.layer;
            }
        }

        // The stripe along the bottom of the animated event only.
        const lamina::Band flash = l.layers[5].band, backdrop = l.layers[2].band;
        const std::array<int, 3> mark = {lamina::animatedMark[0], lamina::animatedMark[1], lamina::animatedMark[2]};
        EXPECT_EQ(png.at(x(4.5), flash.top + 1 + lamina::laneHeight - 2), mark);
        EXPECT_NE(png.at(x(2.0), backdrop.top + 1 + lamina::laneHeight - 2), mark);
        EXPECT_TRUE(png.coloured(x(2.0), backdrop.top + 1 + lamina::laneHeight - 2));

        // Note-offs at 0.5 s and 1.0 s of the MIDI file, which starts at 1 s.
        ASSERT_EQ(l.midiRows.size(), 1u);
        const double noteY = l.midiRows[0].top + l.midiRows[0].height / 2;
        auto red = [&](double t) {
            auto p = png.at(std::floor(x(t)), noteY);
            return p[0] > p[1] + 60;
        };
        EXPECT_TRUE(red(1.5));
        EXPECT_TRUE(red(2.0));
        EXPECT_FALSE(red(1.75));
        EXPECT_FALSE(red(0.5));

        // The 4-second tone from the sound event's start at 1 s.
        auto sounding = [&](double t) {
            for (double y = l.waveform.top; y < l.waveform.bottom(); ++y) {
                auto p = png.at(x(t), y);
                if (p[2] > p[0] + 60) return true;
            }
            return false;
        };
        EXPECT_FALSE(sounding(0.5));
        EXPECT_TRUE(sounding(1.5));
        EXPECT_TRUE(sounding(4.5));
        EXPECT_FALSE(sounding(5.5));
    }
}

// A missing soundtrack is named in one line; the rest is drawn and the command succeeds.
TEST_F(TimelinePicture, MissingSoundtrackIsNamedAndTheRestDrawn) {
    fs::remove(dir / "tone.wav");
    std::string err;
    ASSERT_EQ(run((dir / "show.toml").string(), dir / "t.png", err), 0);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find((dir / "tone.wav").string()), std::string::npos) << err;
    Png png(dir / "t.png");
    ASSERT_TRUE(png.ok());
    const lamina::TimelineLayout l = lamina::layoutTimeline(showBars, showFrame);
    EXPECT_TRUE(png.coloured(l.plotLeft + 0.45 * (l.plotRight - l.plotLeft), l.layers[5].band.top + 2));
}

// Input that does not load, and a PNG that cannot be written: one line, exit 1, no file.
TEST_F(TimelinePicture, BadInputFailsWithOneLine) {
    using namespace std::string_literals;
    const struct {
        const char* input;
        std::string content;  // empty: the file is not written
        const char* png;
        const char* message;
    } cases[] = {
        {"broken.toml", "[[event]]\neffect = \"nothing\"\nstart = 0\nduration = 1\nlayer = 0\n", "t.png",
         "broken.toml:2: key 'effect'"},
        // Version 3, a time offset, one effect and no more bytes.
        {"broken.demo", "\x03\0\0\0\0\0\0\0\x01\0\0\0"s, "t.png", "broken.demo: truncated"},
        {"other.demo", "\x07\0\0\0"s, "t.png", "other.demo: not a demo file"},
        {"absent.toml", "", "t.png", "absent.toml: cannot open (No such file or directory)"},
        {"show.toml", showToml, "no-such-folder/t.png", "no-such-folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        if (!c.content.empty()) writeText(dir / c.input, c.content);
        std::string err;
        EXPECT_EQ(run((dir / c.input).string(), dir / c.png, err), 1);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / c.png));
        // No temporary file is left: every name in the folder is one the test wrote.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

}  // namespace
