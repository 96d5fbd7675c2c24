// A headless `lamina live` session as a new user meets it: its window's title, a script that
// does not compile at start, and the banner's lines about files across reloads.
#include "live/command_dispatch.h"
#include "live/live_session.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A fade, a picture drawn from the file the text names, and one from a file that is missing.
std::string pictureShow(const std::string& picture, float alpha) {
    return "[[effect]]\nname = \"fade\"\ntype = \"fade\"\n"
           "[[effect]]\nname = \"picture\"\ntype = \"textured-rectangle\"\ntext = [\"Texture=" +
           picture +
           "\"]\n"
           "[[event]]\neffect = \"fade\"\nstart = 0\nduration = 10\nlayer = 1\nalpha = " +
           std::to_string(alpha) +
           "\n"
           "[[event]]\neffect = \"picture\"\nstart = 0\nduration = 10\nlayer = 2\nwidth = 1\nheight = 1\n"
           "[[effect]]\nname = \"lost\"\ntype = \"textured-rectangle\"\ntext = [\"Texture=data/nope.png\"]\n";
}

// The same with the picture on a layer the player never draws, which does not compile.
std::string brokenShow(const std::string& picture, float alpha) {
    std::string text = pictureShow(picture, alpha);
    text.replace(text.find("layer = 2"), 9, "layer = 16");
    return text;
}

class LiveStart : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/lamina-live-start-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
        fs::create_directories(folder / "data");
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& text) { std::ofstream(folder / "show.toml", std::ios::trunc) << text; }
    void start(lamina::LiveSession& session, double at = 0.0,
               std::optional<std::pair<double, double>> loop = std::nullopt) {
        lamina::LiveOptions options;
        options.at = at;
        options.loop = loop;
        options.tomlPath = (folder / "show.toml").string();
        options.headless = true;
        options.paused = true;
        options.useCache = false;
        std::string error;
        ASSERT_TRUE(session.start(options, error)) << error;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path folder;
};

TEST_F(LiveStart, TheWindowIsTitledAfterTheScript) {
    write(pictureShow("", 1.0f));
    lamina::LiveSession session;
    start(session);
    EXPECT_EQ(platform::windowTitle(), "lamina live \u2014 show.toml");
}

// A script that does not compile starts an empty show that says why, in status as a failed
// reload; the first save that compiles plays.
TEST_F(LiveStart, AScriptThatDoesNotCompileStartsAndPlaysOnceItDoes) {
    write(brokenShow("", 1.0f));
    lamina::LiveSession session;
    start(session);
    EXPECT_TRUE(session.script().events.empty());
    lamina::LiveStatus status = lamina::statusOf(session);
    ASSERT_TRUE(status.reload);
    EXPECT_FALSE(status.reload->ok);
    EXPECT_NE(status.reload->message.find("show.toml:18: key 'layer'"), std::string::npos) << status.reload->message;
    EXPECT_EQ(status.revision, 0);

    write(pictureShow("", 1.0f));
    ASSERT_TRUE(session.reload().ok) << session.lastReload()->message;
    EXPECT_EQ(session.script().events.size(), 2u);
    status = lamina::statusOf(session);
    ASSERT_TRUE(status.reload);
    EXPECT_TRUE(status.reload->ok);
    EXPECT_EQ(status.revision, 1);
}

// --at and --loop given to a session whose script does not compile yet hold for the first
// save that compiles.
TEST_F(LiveStart, StartTimesWaitForTheFirstScriptThatCompiles) {
    write(brokenShow("", 1.0f));
    lamina::LiveSession session;
    start(session, 3.0, std::make_pair(1.0, 5.0));
    write(pictureShow("", 1.0f));
    ASSERT_TRUE(session.reload().ok);
    EXPECT_NEAR(session.time(), 3.0, 1e-4);
    ASSERT_TRUE(session.loop());
    EXPECT_NEAR(session.loop()->first, 1.0, 1e-4);
    EXPECT_NEAR(session.loop()->second, 5.0, 1e-4);
}

// A file's lines stay on the banner as long as an effect that was not loaded again still
// reads it, both the loader's line (a missing file) and its box titled with the path (a
// damaged one); an edit of that effect reports its files anew.
TEST_F(LiveStart, FileProblemsStayOnTheBannerAcrossReloads) {
    std::ofstream(folder / "data/bad.png") << "not a picture at all";
    const struct {
        const char* edit;
        std::string text;
        bool badListed, otherListed;
    } steps[] = {
        {"start", pictureShow("data/bad.png", 1.0f), true, false},
        {"another effect edited", pictureShow("data/bad.png", 0.5f), true, false},
        {"unchanged", pictureShow("data/bad.png", 0.5f), true, false},
        {"a failed compile", brokenShow("data/bad.png", 0.5f), true, false},
        {"the picture's file changed", pictureShow("data/other.png", 0.5f), false, true},
        {"the picture's file left out", pictureShow("", 0.5f), false, false},
    };
    auto about = [](const std::vector<std::string>& lines, const std::string& file) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(file + ": ", 0) == 0; });
    };
    lamina::LiveSession session;
    for (const auto& step : steps) {
        write(step.text);
        if (&step == &steps[0]) start(session);
        else session.reload();
        session.step();
        const std::vector<std::string> problems = session.loadProblems();
        EXPECT_EQ(about(problems, "data/bad.png"), step.badListed ? 1 : 0) << step.edit;
        EXPECT_EQ(about(problems, "data/other.png"), step.otherListed ? 1 : 0) << step.edit;
        EXPECT_TRUE(has(problems, "data/nope.png: cannot open")) << step.edit;
    }
}

}  // namespace

// The marker command goes to the previous or next [[marker]] of the TOML, whatever order the
// file lists them in, and says why when there is none that way (a marker past the show's end
// cannot be reached and counts as none; one between two frames is where the playhead stands
// once it is on the frame nearest it); a reload that adds one is followed.
TEST_F(LiveStart, MarkersAreJumpedToInTimeOrder) {
    const std::string show = pictureShow("", 1.0f) +
                             "[[marker]]\nname = \"drop\"\ntime = 7\n"
                             "[[marker]]\nname = \"intro\"\ntime = 2.5\n"
                             "[[marker]]\nname = \"after the end\"\ntime = 50\n"
                             "[[marker]]\nname = \"between frames\"\ntime = 9.0083333\n";
    write(show);
    lamina::LiveSession session;
    start(session);
    ASSERT_NEAR(session.endTime(), 10.0, 1e-6);
    const struct {
        const char* line;
        double time;        // where the playhead is afterwards
        const char* error;  // empty: ok
    } steps[] = {
        {"marker -1", 0.0, "marker: no marker before 0 s"},
        {"marker 1", 2.5, ""},
        {"marker 1", 7.0, ""},
        {"marker 1", 9.0083333, ""},  // on frame 540, at 9 s
        {"marker 1", 9.0083333, "marker: no marker after 9 s"},
        {"marker -1", 7.0, ""},
        {"marker -1", 2.5, ""},
        {"marker -1", 2.5, "marker: no marker before 2.5 s"},
        {"seek 3", 3.0, ""},
        {"marker -1", 2.5, ""},
        {"seek 9.5", 9.5, ""},
        {"marker -1", 9.0083333, ""},
        {"marker -1", 7.0, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.line) + " to " + std::to_string(step.time));
        const lamina::LiveCommandLine line = lamina::parseLiveCommand(step.line);
        ASSERT_TRUE(line.command) << line.error;
        const lamina::CommandResult result = lamina::runLiveCommand(session, *line.command);
        EXPECT_EQ(result.ok, !*step.error);
        EXPECT_EQ(result.ok ? std::string() : result.message, step.error);
        session.settleSeek();
        EXPECT_NEAR(session.time(), step.time, 0.5 / 60 + 1e-6);
    }

    write(pictureShow("", 1.0f));
    ASSERT_TRUE(session.reload().ok);
    lamina::CommandResult result = lamina::runLiveCommand(session, *lamina::parseLiveCommand("marker 1").command);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "marker: the show has no [[marker]] from 0 to its end (10 s)");
    write(show + "[[marker]]\nname = \"late\"\ntime = 8.5\n");
    ASSERT_TRUE(session.reload().ok);
    result = lamina::runLiveCommand(session, *lamina::parseLiveCommand("marker 1").command);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_NEAR(session.time(), 8.5, 1e-4);
}
