// The player core: a show folder loaded by value, the working directory it leaves, and one
// frame drawn as the real-clock loop draws it.
#include "platform/platform.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test and process, removed afterwards.
class ShowFolder {
public:
    // The test's name keeps two folders in one process apart, and the process id does so for runs
    // at the same time. A folder left by a run that never reached its destructor is cleared first,
    // so no stale demo.demo can be loaded.
    explicit ShowFolder(const std::string& name)
        : path(fs::temp_directory_path() /
               ("lamina-show-player-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ShowFolder() { fs::remove_all(path); }
    void write(const std::string& file, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path path;
};

// effectIndex is a position in the script's effects, not the type id: 0 picks the entry that
// twoColourShow adds with id 1.
Demo::TimelineEvent clearEvent(float start, float duration, float r, float g, float b) {
    Demo::TimelineEvent e;
    e.start = start;
    e.duration = duration;
    e.effectIndex = 0;
    e.params[0] = r, e.params[1] = g, e.params[2] = b, e.params[3] = 1.0f;
    return e;
}

// Red from 0 to 1 s, green from 1 to 2 s, both through one clear-colour effect (id 1).
std::vector<uint8_t> twoColourShow() {
    Demo::DemoScript script;
    script.effects.push_back({1, ""});
    script.events.push_back(clearEvent(0.0f, 1.0f, 1.0f, 0.0f, 0.0f));
    script.events.push_back(clearEvent(1.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    return Demo::writeDemoFile(script);
}

Demo::PlayerOptions offscreen() {
    Demo::PlayerOptions options;
    options.offscreen = true;
    return options;
}

}  // namespace

TEST(ShowPlayerLoad, ReportsEachOutcomeByValue) {
    testsupport::useHeadlessPlatform();
    ShowFolder good("good"), oldVersion("old"), empty("empty");
    good.write("demo.demo", twoColourShow());
    std::vector<uint8_t> version2 = twoColourShow();
    // Only the first byte differs from the good show, so WrongVersion can come from nothing else.
    version2[0] = 2;
    oldVersion.write("demo.demo", version2);

    const struct {
        std::string folder;
        Demo::LoadResult expected;
    } cases[] = {
        {good.path.string(), Demo::LoadResult::Loaded},
        {oldVersion.path.string(), Demo::LoadResult::WrongVersion},
        {empty.path.string(), Demo::LoadResult::CannotRead},
        {(empty.path / "missing").string(), Demo::LoadResult::CannotRead},
    };
    for (const auto& c : cases) {
        Demo::ShowPlayer player(offscreen());
        ASSERT_TRUE(player.hasContext());
        EXPECT_EQ(player.loadShow(c.folder), c.expected) << c.folder;
    }
}

TEST(ShowPlayerLoad, RunsInTheShowFolderAndReturnsWhenDone) {
    testsupport::useHeadlessPlatform();
    ShowFolder show("cwd");
    show.write("demo.demo", twoColourShow());
    // Read before loading, which moves the process into the show folder; the inner scope then
    // destroys the player, and that must bring this directory back.
    const fs::path before = fs::current_path();
    {
        Demo::ShowPlayer player(offscreen());
        ASSERT_EQ(player.loadShow(show.path.string()), Demo::LoadResult::Loaded);
        // canonical resolves links in the temporary path, as the system does when it reports the
        // current directory.
        EXPECT_EQ(fs::current_path(), fs::canonical(show.path));
        EXPECT_EQ(player.system().effectCount, 1);
        EXPECT_EQ(player.system().eventCount, 2);
    }
    EXPECT_EQ(fs::current_path(), before);
}

TEST(ShowPlayerFrame, DrawsTheEventsActiveAtTheGivenTime) {
    testsupport::useHeadlessPlatform();
    ShowFolder show("frame");
    show.write("demo.demo", twoColourShow());
    Demo::ShowPlayer player(offscreen());
    ASSERT_EQ(player.loadShow(show.path.string()), Demo::LoadResult::Loaded);

    // An event draws strictly between its start and its end: at 1.0 s red is over and green has
    // not begun, so both channels are 0. That case follows the one at 1.5 s, so green left from
    // the frame before would fail it.
    const struct {
        float t;
        int r, g;
    } cases[] = {{0.5f, 255, 0}, {1.5f, 0, 255}, {1.0f, 0, 0}, {2.5f, 0, 0}};
    for (const auto& c : cases) {
        player.drawFrame(c.t, 1.0f / 60.0f);
        const testsupport::Rgba p = testsupport::readPixel(400, 300);
        EXPECT_EQ(p.r, c.r) << "t = " << c.t;
        EXPECT_EQ(p.g, c.g) << "t = " << c.t;
    }
}

namespace {

struct FirstFrame {
    bool seen = false;
    testsupport::Rgba pixel;
};

// Later calls leave the first pixel alone, so a loop that presents again before it stops cannot
// change the result.
void keepFirstFrame(void* user) {
    auto* first = static_cast<FirstFrame*>(user);
    if (!first->seen) first->pixel = testsupport::readPixel(400, 300);
    first->seen = true;
    platform::setEscapeHeld(true);  // one frame is enough
}

}  // namespace

TEST(ShowPlayerFrame, TheRealClockLoopPresentsTheSameFrame) {
    testsupport::useHeadlessPlatform();
    ShowFolder show("loop");
    show.write("demo.demo", twoColourShow());
    Demo::ShowPlayer player(offscreen());
    ASSERT_EQ(player.loadShow(show.path.string()), Demo::LoadResult::Loaded);

    player.drawFrame(1.25f, 0.001f);
    const testsupport::Rgba drawn = testsupport::readPixel(400, 300);

    // Four steps a second make each frame 0.25 s long, so the loop's times do not depend on how
    // fast the machine runs.
    platform::useSteppingClock(4);
    FirstFrame first;
    platform::setPresentHook(keepFirstFrame, &first);
    player.play(1.25f, 2.0f);
    // The hook points at a local, and the held escape and the clock outlast the test, so all are
    // put back before the ASSERT below, which returns at once when it fails.
    platform::setPresentHook(nullptr, nullptr);
    platform::setEscapeHeld(false);
    platform::useRealClock();

    ASSERT_TRUE(first.seen);
    EXPECT_EQ(first.pixel.r, drawn.r);
    EXPECT_EQ(first.pixel.g, drawn.g);
    // Equal pixels alone would also pass if both were black; full green shows that the event was
    // drawn.
    EXPECT_EQ(drawn.g, 255);
}
