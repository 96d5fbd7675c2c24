// The cache key follows every file the loaders opened for a show, also one outside data/: a
// GLSL pass whose #include climbs out of the show folder ("../../../common.glsl").
#include "cache/cache_key.h"
#include "player/script_swap.h"
#include "support/show_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class ShowFilesKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("lamina-show-files-key-" + std::to_string(getpid()));
        fs::remove_all(root);
        show = root / "shows" / "pass";
        common = root / "common.glsl";
        writeText(common, "vec3 shade() { return vec3(0.25, 0.5, 0.75); }\n");
        writeText(show / "data" / "shaders" / "pass.glsl",
                  "#include \"../../../../common.glsl\"\n"
                  "void mainImage(out vec4 colour, in vec2 at) { colour = vec4(shade(), 1.0); }\n");
        Demo::registerAllEffectTypes();
        script.effects.push_back(
            {testsupport::effectTypeId("shader"), "Fragment=data/shaders/pass.glsl\r\n"});
        script.events.push_back(testsupport::timelineEvent(0, 0.0f, 2.0f, 0));
        const std::vector<uint8_t> demo = Demo::writeDemoFile(script);
        writeText(show / "demo.demo", std::string(demo.begin(), demo.end()));
    }
    void TearDown() override { fs::remove_all(root); }

    // The key as a capture works it out: the show loaded from its demo.demo by a fresh player.
    lamina::CacheKey captureKey(std::set<std::string>& opened) {
        Demo::setRandomState(1);
        Demo::PlayerOptions options;
        options.offscreen = true;
        Demo::ShowPlayer player(options);
        EXPECT_TRUE(player.hasContext());
        EXPECT_EQ(lamina::loadShowRecordingFiles(player, show.string(), opened), Demo::LoadResult::Loaded);
        return keyFor(opened);
    }

    // The key as `lamina live` works it out: the script swapped into an empty presentation.
    lamina::CacheKey liveKey() {
        Demo::setRandomState(1);
        Demo::PlayerOptions options;
        options.offscreen = true;
        Demo::ShowPlayer player(options);
        EXPECT_TRUE(player.enterFolder(show.string()));
        Demo::ScriptSwapper swapper;
        swapper.swap(player.system(), script, {});
        return keyFor(swapper.installedFiles());
    }

    lamina::CacheKey keyFor(const std::set<std::string>& opened) {
        lamina::RenderSetup setup;
        lamina::CacheKey key;
        std::string error;
        EXPECT_TRUE(lamina::liveRenderSetup(setup, error)) << error;
        EXPECT_TRUE(lamina::showCacheKey(script, show.string(), opened, setup, key, error)) << error;
        return key;
    }

    fs::path root, show, common;
    Demo::DemoScript script;
};

}  // namespace

TEST_F(ShowFilesKeyTest, AnIncludeOutsideDataIsInTheKey) {
    platform::setMessageSink(platform::MessageSink::Recording, false);
    platform::useSteppingClock(Demo::FramePlayback::liveFramesPerSecond);
    platform::selectAudioMode(platform::AudioMode::Offline);

    std::set<std::string> opened;
    const lamina::CacheKey first = captureKey(opened);
    EXPECT_EQ(opened.count(common.string()), 1u) << "the include was not heard";
    EXPECT_EQ(opened.count((show / "demo.demo").string()), 0u);
    EXPECT_EQ(liveKey(), first) << "live and capture key the same show differently";

    const struct {
        const char* what;
        std::string commonText;  // common.glsl for this load
        bool sameKey;
    } cases[] = {
        {"nothing changed", "vec3 shade() { return vec3(0.25, 0.5, 0.75); }\n", true},
        {"the outside include edited", "vec3 shade() { return vec3(1.0, 0.5, 0.75); }\n", false},
        {"the include removed", "", false},
        {"the edit undone", "vec3 shade() { return vec3(0.25, 0.5, 0.75); }\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.commonText.empty())
            fs::remove(common);
        else
            writeText(common, c.commonText);
        std::set<std::string> again;
        EXPECT_EQ(captureKey(again) == first, c.sameKey);
        EXPECT_EQ(liveKey() == first, c.sameKey);
    }
}
