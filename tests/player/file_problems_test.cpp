// Every loader of a show's files, given a file that is missing, empty, cut to half its length
// or overwritten with noise: the load goes on without a crash, and exactly one line on stderr
// names the file, saying what is wrong (a message box's "title: text" line counts when its
// title is the path).
#include "audio/midi_file_effect.h"
#include "audio/sound.h"
#include "base/file_problem.h"
#include "gfx/ebr_mesh.h"
#include "gfx/ebr_writer.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/platform.h"
#include "player/effect_types.h"
#include "script/demo_file.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A fixed seed gives the same bytes on each run, so a failure can be repeated. Each 32-bit draw is
// cut down to its low 8 bits.
Bytes noise(size_t size, unsigned seed) {
    std::mt19937 draw(seed);
    Bytes bytes(size);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(draw());
    return bytes;
}

// The whole files, written by helpers and read back as bytes.
Bytes pictureBytes(const std::string& folder, bool png) {
    testsupport::Picture picture;
    picture.width = 64;
    picture.height = 256;
    picture.components = 3;
    picture.pixels = noise(size_t(64) * 256 * 3, 7);  // compresses badly: the scan data is most of the file
    const std::string path = folder + (png ? "/whole.png" : "/whole.jpg");
    // A failed write is noted and the function goes on, because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(png ? testsupport::writePng(path, picture) : testsupport::writeJpeg(path, picture, 90));
    return testsupport::readBytes(path);
}

Bytes meshBytes() {
    Demo::EbrPartData part;
    part.name = "quad";
    // Twelve floats make four corners, matched by four texture coordinate pairs. The six indices
    // form the triangles 0-1-2 and 0-2-3, so none goes past the last corner.
    part.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    part.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    part.indices = {0, 1, 2, 0, 2, 3};
    return Demo::encodeEbr({part, part});
}

Bytes programBytes() {
    // The text has 276 characters, so its first half stops inside the second DP4 line. The cut
    // program has no END, which is why that case expects a compile error.
    const std::string text =
        "!!ARBvp1.0\n"
        "PARAM mvp[4] = { state.matrix.mvp };\n"
        "DP4 result.position.x, mvp[0], vertex.position;\n"
        "DP4 result.position.y, mvp[1], vertex.position;\n"
        "DP4 result.position.z, mvp[2], vertex.position;\n"
        "DP4 result.position.w, mvp[3], vertex.position;\n"
        "MOV result.color, vertex.color;\n"
        "END\n";
    return Bytes(text.begin(), text.end());
}

Bytes soundBytes(const std::string& folder, int format, const char* name) {
    const std::string path = folder + "/" + name;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the library is asked for its error with null.
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // The empty result is caught later, where the test asserts that each whole file has bytes.
    if (!file) return {};
    // Two seconds of stereo: 44100 * 2 frames of 2 samples, 176400 floats in all.
    std::vector<float> samples(44100 * 2 * 2);
    // The integer division gives both channels of a frame the same value: samples 6 and 7 both use
    // 3 and get 0.5 * sin(0.09).
    for (size_t n = 0; n < samples.size(); ++n) samples[n] = 0.5f * std::sin(0.03f * float(n / 2));
    // This call counts frames, not single samples, so the channel factor is left out.
    sf_writef_float(file, samples.data(), 44100 * 2);
    // Closing completes the file on disk, so it has to happen before the bytes are read back.
    sf_close(file);
    return testsupport::readBytes(path);
}

// A format-1 file of three tracks, each a few notes.
Bytes midiBytes() {
    // Header chunk of 14 bytes: a body length of 6, then format 1, 3 tracks and 96 ticks per
    // quarter note, with the high byte first.
    Bytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96};
    for (int track = 0; track < 3; ++track) {
        Bytes events;
        for (int note = 0; note < 8; ++note) {
            const unsigned char key = static_cast<unsigned char>(60 + note + track);
            // Note on at once with velocity 100, then note off 0x30 = 48 ticks later, half a
            // quarter note. The key is cast to int because the elements of the braced list must
            // share one type.
            for (unsigned char b : {0x00, 0x90, int(key), 100, 0x30, 0x80, int(key), 0})
                events.push_back(b);
        }
        // The end-of-track event, which closes a track chunk.
        for (unsigned char b : {0x00, 0xFF, 0x2F, 0x00}) events.push_back(b);
        for (unsigned char b : {'M', 'T', 'r', 'k'}) bytes.push_back(b);
        const uint32_t length = uint32_t(events.size());
        // The length is written high byte first. Eight notes of 8 bytes and the 4-byte ending make
        // 68, stored as 0, 0, 0, 68. With its 8-byte chunk header a track takes 76 bytes and the
        // file 242, so half of it, 121 bytes, holds the first track (up to byte 90) and part of
        // the second: "1 of 3 tracks whole".
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(length >> shift));
        bytes.insert(bytes.end(), events.begin(), events.end());
    }
    return bytes;
}

// Clear-colour effects and events that use them: every record is whole and every index valid.
Bytes demoBytes() {
    Demo::DemoScript script;
    for (int i = 0; i < 4; ++i) script.effects.push_back({1, "Name=clear\r\n"});
    for (int i = 0; i < 8; ++i) {
        Demo::TimelineEvent event;
        event.start = float(i);
        event.duration = 1.0f;
        // The eight events go round the four effects, so event 5 uses effect 1.
        event.effectIndex = i % 4;
        script.events.push_back(event);
    }
    return Demo::writeDemoFile(script);
}

enum class Damage { Missing, Empty, Half, Noise };

const char* damageName(Damage damage) {
    switch (damage) {
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::Half: return "half";
    case Damage::Noise: return "noise";
    }
    // Reached by none of the four values; it gives the function a result on every path.
    return "";
}

// The lines of text that name path as a loader writes it: "path: ...".
std::vector<std::string> linesNaming(const std::string& text, const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // Searching backwards from position 0 can match only at the start of a line, so a path
    // mentioned further on does not count. The ": " after it keeps out a longer path that begins
    // the same way.
    while (std::getline(in, line))
        if (line.rfind(path + ": ", 0) == 0) lines.push_back(line);
    return lines;
}

// Adds effect types and offline audio to the headless GL fixture, since the loaders under test
// include textures, programs, sound streams and a whole demo. The audio mode is selected before
// audio starts, and sound is initialised after it. TearDown goes the other way, closing audio
// before the base fixture.
class FileProblemsTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        Demo::registerAllEffectTypes();
        platform::selectAudioMode(platform::AudioMode::Offline);
        ASSERT_TRUE(platform::startAudio());
        Demo::initSound(nullptr);
        folder = testsupport::freshDirectory("file_problems");
    }
    void TearDown() override {
        platform::closeAudio();
        HeadlessGLTest::TearDown();
    }
    std::string folder;
};

// Works in two passes over the same loaders. The first loads each undamaged file and expects no
// line naming it, so that a line in the second pass can be put down to the damage. The second
// makes one damaged file per case, loads it with stderr captured, and expects a single line with
// the listed words.
TEST_F(FileProblemsTest, EachDamagedFileIsNamedInOneLine) {
    struct Loader {
        const char* name;
        Bytes whole;
        std::function<void(const std::string&)> load;
    };
    // A plain pointer for the lambda to capture; the fixture keeps the object alive for the whole
    // test.
    Demo::System* demo = system.get();
    const std::vector<Loader> loaders = {
        {"picture.png", pictureBytes(folder, true), [](const std::string& p) { Demo::Texture t(p.c_str()); }},
        {"picture.jpg", pictureBytes(folder, false), [](const std::string& p) { Demo::Texture t(p.c_str()); }},
        {"mesh.ebr", meshBytes(), [](const std::string& p) { Demo::EbrMesh m(p.c_str()); }},
        {"shape.vp", programBytes(), [](const std::string& p) { Demo::VertexProgram v(p.c_str()); }},
        {"music.ogg", soundBytes(folder, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "whole.ogg"),
         [](const std::string& p) {
             // The opening is finished inside the load, while stderr is still captured, so a
             // problem found late in opening is caught too.
             Demo::openStream(p.c_str());
             Demo::finishOpeningStreams();
         }},
        {"music.wav", soundBytes(folder, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "whole.wav"),
         [](const std::string& p) {
             Demo::openStream(p.c_str());
             Demo::finishOpeningStreams();
         }},
        {"notes.mid", midiBytes(), [](const std::string& p) {
             Demo::MidiFileEffect effect;
             // The effect takes its settings as "Name=value" text with CR LF line ends, so the
             // path is passed in that form.
             effect.init(("MIDI File=" + p + "\r\n").c_str());
         }},
        {"show.demo", demoBytes(), [demo](const std::string& p) { demo->load(p.c_str()); }},
    };
    // What the one line says, per loader and damage. A "title: text" message whose title is
    // the path is that line where the loader already showed one.
    const struct {
        const char* loader;
        Damage damage;
        // Matched as a part of the line. Texts that stop at "(" leave open the detail that
        // follows, such as a library's own message.
        const char* says;
    } cases[] = {
        {"picture.png", Damage::Missing, "cannot open (No such file or directory)"},
        {"picture.png", Damage::Empty, "Unable to load PNG File!"},
        {"picture.png", Damage::Half, "Unable to load PNG File!"},
        {"picture.png", Damage::Noise, "Unable to load PNG File!"},
        {"picture.jpg", Damage::Missing, "Unable to load JPG File!"},
        {"picture.jpg", Damage::Empty, "Unable to load JPG File!"},
        {"picture.jpg", Damage::Half, "truncated ("},
        {"picture.jpg", Damage::Noise, "Unable to load JPG File!"},
        {"mesh.ebr", Damage::Missing, "Error: .ebr file not found"},
        {"mesh.ebr", Damage::Empty, "Error: .ebr file is damaged"},
        {"mesh.ebr", Damage::Half, "Error: .ebr file is damaged (truncated)"},
        {"mesh.ebr", Damage::Noise, "Error: .ebr file is damaged"},
        {"shape.vp", Damage::Missing, "cannot open (No such file or directory)"},
        {"shape.vp", Damage::Empty, "empty"},
        {"shape.vp", Damage::Half, "does not compile ("},
        {"shape.vp", Damage::Noise, "does not compile ("},
        {"music.ogg", Damage::Missing, "cannot open (No such file or directory)"},
        {"music.ogg", Damage::Empty, "empty"},
        {"music.ogg", Damage::Half, "truncated ("},
        {"music.ogg", Damage::Noise, "not a sound file ("},
        {"music.wav", Damage::Missing, "cannot open (No such file or directory)"},
        {"music.wav", Damage::Empty, "empty"},
        {"music.wav", Damage::Half, "truncated ("},
        {"music.wav", Damage::Noise, "not a sound file ("},
        {"notes.mid", Damage::Missing, "cannot open (No such file or directory)"},
        {"notes.mid", Damage::Empty, "empty"},
        {"notes.mid", Damage::Half, "truncated (1 of 3 tracks whole)"},
        {"notes.mid", Damage::Noise, "not a MIDI file"},
        {"show.demo", Damage::Missing, "cannot open (No such file or directory)"},
        {"show.demo", Damage::Empty, "empty"},
        {"show.demo", Damage::Half, "truncated (in its event section)"},
        {"show.demo", Damage::Noise, "not a demo file (version "},
    };
    unsigned seed = 1;
    for (const Loader& loader : loaders) {
        // An empty original would turn the half and noise cases into the empty case.
        ASSERT_FALSE(loader.whole.empty()) << loader.name;
        // The whole file says nothing.
        const std::string wholePath = folder + "/whole-" + loader.name;
        ASSERT_TRUE(testsupport::writeBytes(wholePath, loader.whole));
        testing::internal::CaptureStderr();
        loader.load(wholePath);
        const std::string quiet = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(linesNaming(quiet, wholePath).empty()) << loader.name << ":\n" << quiet;
    }
    for (const auto& c : cases) {
        const Loader* loader = nullptr;
        for (const Loader& l : loaders)
            if (std::string(l.name) == c.loader) loader = &l;
        // Stops on a case whose name matches no loader, before the pointer is used.
        ASSERT_NE(loader, nullptr) << c.loader;
        // Each case has a path of its own, such as half-notes.mid, so no earlier load used the
        // same name. The damage goes in front so that the file keeps its extension.
        const std::string path = folder + "/" + damageName(c.damage) + "-" + c.loader;
        const Bytes& whole = loader->whole;
        switch (c.damage) {
        // Nothing is written, so the path does not exist when it is loaded.
        case Damage::Missing: break;
        case Damage::Empty: ASSERT_TRUE(testsupport::writeBytes(path, {})); break;
        case Damage::Half:
            // The division rounds down, so an odd size loses the extra byte as well.
            ASSERT_TRUE(testsupport::writeBytes(path, Bytes(whole.begin(), whole.begin() + whole.size() / 2)));
            break;
        // Noise has the length of the whole file, so size alone does not give it away. The seed is
        // raised before use, which gives the eight noise cases the seeds 2 to 9.
        case Damage::Noise: ASSERT_TRUE(testsupport::writeBytes(path, noise(whole.size(), ++seed))); break;
        }
        testing::internal::CaptureStderr();
        loader->load(path);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<std::string> lines = linesNaming(said, path);
        // Has to stop the test on failure, because the next check reads lines[0].
        ASSERT_EQ(lines.size(), 1u) << c.loader << " " << damageName(c.damage) << ":\n" << said;
        EXPECT_NE(lines[0].find(c.says), std::string::npos)
            << c.loader << " " << damageName(c.damage) << ": " << lines[0];
    }
}

// The shared line: "path: what", and an observer that sees each one.
TEST(FileProblemLine, IsPathColonWhatAndReachesTheObserver) {
    std::vector<std::string> seen;
    Demo::setFileProblemObserver(
        [](const std::string& path, const std::string& what, void* user) {
            // Joining with "|" shows that path and problem reach the observer as two separate
            // values, not as the finished line.
            static_cast<std::vector<std::string>*>(user)->push_back(path + "|" + what);
        },
        &seen);
    testing::internal::CaptureStderr();
    Demo::reportFileProblem("data/fin.png", "cannot open (No such file or directory)");
    const std::string said = testing::internal::GetCapturedStderr();
    // The observer holds a pointer to the local vector, so it is removed before the vector goes
    // out of scope; a later report would otherwise write to a dead object.
    Demo::setFileProblemObserver(nullptr, nullptr);
    EXPECT_EQ(said, "data/fin.png: cannot open (No such file or directory)\n");
    EXPECT_EQ(seen, std::vector<std::string>{"data/fin.png|cannot open (No such file or directory)"});
}

}  // namespace
