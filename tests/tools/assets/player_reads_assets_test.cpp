// The engine's own loaders read every generated picture, mesh, program and the MIDI file
// without a message: the files are what the player expects.
#include "asset_bytes.h"

#include "audio/midi_file.h"
#include "gfx/ebr_mesh.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/platform.h"
#include "support/headless_gl.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::HeadlessGLTest;

class PlayerReadsAssets : public HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // No dot in the directory: the texture loader picks its decoder at the path's first dot.
        dir = fs::temp_directory_path() / ("lamina-assets-" + std::to_string(getpid()));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        HeadlessGLTest::TearDown();
    }
    std::string write(const std::string& path) {
        const fs::path file = dir / path;
        fs::create_directories(file.parent_path());
        const std::vector<uint8_t>& bytes = assettest::assetBytes(path);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }
    static std::string messages() {
        std::string all;
        for (const auto& m : platform::recordedMessages()) all += m.title + ": " + m.text + "\n";
        return all;
    }
    fs::path dir;
};

TEST_F(PlayerReadsAssets, PicturesMeshesAndProgramsLoadWithoutAMessage) {
    int pictures = 0, meshes = 0, programs = 0;
    for (const auto& asset : lamina::assets::showAssets()) {
        const std::string& path = asset.path;
        const std::string ext = path.substr(path.rfind('.'));
        if (ext == ".png" || ext == ".jpg") {
            Demo::Texture texture(write(path).c_str());
            EXPECT_NE(texture.glName, 0u) << path;
            EXPECT_GT(texture.width, 0) << path;
            EXPECT_GT(texture.height, 0) << path;
            ++pictures;
        } else if (ext == ".ebr") {
            Demo::EbrMesh mesh(write(path).c_str());
            EXPECT_GT(mesh.partCount, 0) << path;
            ++meshes;
        } else if (ext == ".vp") {
            Demo::VertexProgram program(write(path).c_str());
            ++programs;
        } else if (ext == ".fp") {
            Demo::FragmentProgram program(write(path).c_str());
            ++programs;
        }
        EXPECT_EQ(messages(), "") << path;
        platform::clearRecordedMessages();
    }
    EXPECT_GE(pictures, 34);
    EXPECT_GE(meshes, 6);
    EXPECT_EQ(programs, 3);
}

TEST_F(PlayerReadsAssets, MidiFileGivesKickAndSnareNoteOffs) {
    Demo::MidiFile midi(write("data/soundtrack.mid").c_str());
    ASSERT_EQ(midi.trackCount, 7);
    EXPECT_EQ(midi.tempo, 454545u);
    ASSERT_FALSE(midi.noteTimes[0].empty());
    ASSERT_FALSE(midi.noteTimes[1].empty());
    // The kick's first note-off is a sixteenth after the first beat; the last are near the end.
    EXPECT_NEAR(midi.noteTimes[0].front(), 60.0 / 132 / 4, 1e-4);
    EXPECT_GT(midi.noteTimes[0].back(), 218.0);
    EXPECT_GT(midi.noteTimes[1].back(), 218.0);
    for (size_t t = 0; t < midi.noteTimes.size(); ++t)
        EXPECT_TRUE(std::is_sorted(midi.noteTimes[t].begin(), midi.noteTimes[t].end())) << t;
}

}  // namespace
