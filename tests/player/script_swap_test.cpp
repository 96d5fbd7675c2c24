// Swapping an edited script in: unchanged effects keep their instance (no second init),
// changed ones and those whose files changed are made anew, removed ones are deleted, the
// first changed time is found, and the random generator ends where a fresh load leaves it.
#include "base/file_reader.h"
#include "base/random.h"
#include "player/effect_types.h"
#include "player/script_swap.h"
#include "player/show_player.h"
#include "script/effect_factory.h"
#include "script/find_param.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts its inits and deletions; init reads the file named by "File" (whose text "broken"
// makes a failed build) and draws "Draws" random numbers; with "Stateful=1" it keeps state
// between frames.
struct Counts {
    int inits = 0;
    int deletes = 0;
};
Counts counts;

class CountingEffect : public Demo::Effect {
public:
    ~CountingEffect() override { ++counts.deletes; }
    void init(const char* text) override {
        ++counts.inits;
        const std::string file = Demo::findParam(text, "File");
        if (!file.empty()) {
            std::vector<uint8_t> bytes;
            Demo::readFileBytes(file.c_str(), bytes, 1024);
            broken = std::string(bytes.begin(), bytes.end()) == "broken";
        }
        const int draws = std::atoi(Demo::findParam(text, "Draws").c_str());
        for (int i = 0; i < draws; ++i) Demo::randomInt();
        stateful = Demo::findParam(text, "Stateful") == "1";
    }
    void saveState(Demo::StateBytes& out) const override {
        if (stateful) Demo::StateWriter(out).write(frames);
    }
    bool failedToBuild() const override { return broken; }
    std::vector<std::string> buildProblems() const override {
        return broken ? std::vector<std::string>{"the file says broken"} : std::vector<std::string>{};
    }
    bool stateful = false;
    bool broken = false;  // its file says "broken", as a shader that does not compile
    int frames = 0;
};

constexpr int32_t countingId = 1;

Demo::EffectEntry entry(const std::string& text) { return {countingId, text}; }

Demo::TimelineEvent event(int32_t effect, float start, float colour = 0.0f) {
    Demo::TimelineEvent e;
    e.effectIndex = effect;
    e.start = start;
    e.duration = 1.0f;
    e.params[0] = colour;
    return e;
}

class ScriptSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("lamina-script-swap-" + std::to_string(getpid()));
        fs::create_directories(folder);
        Demo::PlayerOptions options;
        options.offscreen = true;
        player = std::make_unique<Demo::ShowPlayer>(options);
        static const Demo::EffectType counting[] = {{countingId, "counting", Demo::makeEffect<CountingEffect>}};
        Demo::registerEffectTypes(counting, 1);
        counts = Counts();
    }
    void TearDown() override {
        player.reset();
        Demo::registerAllEffectTypes();
        fs::remove_all(folder);
    }
    std::string file(const std::string& name, const std::string& text) const {
        const fs::path path = folder / name;
        std::ofstream(path) << text;
        return path.string();
    }
    Demo::Effect* effectAt(int i) { return player->system().effects[i]; }

    fs::path folder;
    std::unique_ptr<Demo::ShowPlayer> player;
    Demo::ScriptSwapper swapper;
};

TEST_F(ScriptSwapTest, UnchangedEffectsKeepTheirInstanceAndChangedOnesAreMadeAnew) {
    Demo::DemoScript script;
    script.effects = {entry("Name=a\r\n"), entry("Name=b\r\nStateful=1\r\n"), entry("Name=c\r\n")};
    script.events = {event(0, 1.0f), event(1, 5.0f), event(2, 9.0f)};
    swapper.swap(player->system(), script, {});
    ASSERT_EQ(counts.inits, 3);
    Demo::Effect* a = effectAt(0);
    Demo::Effect* c = effectAt(2);

    // b's text changes, c moves to the front, a stays; an event's colour changes.
    Demo::DemoScript edited;
    edited.effects = {entry("Name=c\r\n"), entry("Name=a\r\n"), entry("Name=b2\r\nStateful=1\r\n")};
    edited.events = {event(1, 1.0f), event(2, 5.0f), event(0, 9.0f, 0.5f)};
    const auto result = swapper.swap(player->system(), edited, {});
    EXPECT_EQ(counts.inits, 4);    // only b2
    EXPECT_EQ(counts.deletes, 1);  // only b
    EXPECT_EQ(effectAt(0), c);
    EXPECT_EQ(effectAt(1), a);
    EXPECT_EQ(result.recreated, std::vector<int32_t>{2});
    EXPECT_EQ(player->system().eventCount, 3);
    EXPECT_TRUE(result.anyChange);
    // The event at 5 s now plays b2, which keeps state, instead of b: state differs from 5 s
    // on. The colour at 9 s changes what is drawn, not what is kept.
    EXPECT_FLOAT_EQ(result.firstChange, 5.0f);

    // A colour alone, or a stateless effect made anew, leaves every state as it was.
    Demo::DemoScript recoloured = edited;
    recoloured.events[2].params[0] = 0.75f;
    recoloured.effects[1].text = "Name=a2\r\n";
    const auto drawnOnly = swapper.swap(player->system(), recoloured, {});
    EXPECT_TRUE(drawnOnly.anyChange);
    EXPECT_EQ(drawnOnly.recreated, std::vector<int32_t>{1});
    EXPECT_EQ(drawnOnly.firstChange, std::numeric_limits<float>::infinity());
    edited = recoloured;

    // The same script again changes nothing.
    const auto same = swapper.swap(player->system(), edited, {});
    EXPECT_FALSE(same.anyChange);
    EXPECT_TRUE(same.recreated.empty());
    EXPECT_EQ(counts.inits, 5);
}

TEST_F(ScriptSwapTest, AChangedDataFileRemakesOnlyTheEffectsThatReadIt) {
    const std::string picture = file("picture.bin", "one");
    const std::string mesh = file("mesh.bin", "two");
    Demo::DemoScript script;
    script.effects = {entry("File=" + picture + "\r\n"), entry("File=" + mesh + "\r\nStateful=1\r\n"),
                      entry("Name=none\r\n")};
    script.events = {event(0, 0.5f), event(1, 2.0f), event(2, 3.0f)};
    swapper.swap(player->system(), script, {});
    Demo::Effect* first = effectAt(0);
    Demo::Effect* third = effectAt(2);
    EXPECT_EQ(swapper.filesOf(effectAt(1)).count(fs::path(mesh).lexically_normal().string()), 1u);

    const auto result = swapper.swap(player->system(), script, {fs::path(mesh).lexically_normal().string()});
    EXPECT_EQ(result.recreated, std::vector<int32_t>{1});
    EXPECT_EQ(effectAt(0), first);
    EXPECT_EQ(effectAt(2), third);
    EXPECT_FLOAT_EQ(result.firstChange, 2.0f);
}

// An effect whose new build fails (a shader that does not compile) leaves the last good
// instance playing, whether its file or its text changed, until a change builds again.
TEST_F(ScriptSwapTest, AFailedBuildKeepsTheLastGoodInstanceUntilAFixBuilds) {
    const std::string shader = file("pass.frag", "good");
    const std::string other = file("other.frag", "broken");
    const std::string key = fs::path(shader).lexically_normal().string();
    Demo::DemoScript script;
    script.effects = {entry("File=" + shader + "\r\n"), entry("Name=b\r\n")};
    script.events = {event(0, 0.5f), event(1, 2.0f)};
    swapper.swap(player->system(), script, {});
    Demo::Effect* good = effectAt(0);

    file("pass.frag", "broken");
    auto result = swapper.swap(player->system(), script, {key});
    EXPECT_EQ(effectAt(0), good);
    EXPECT_TRUE(result.recreated.empty());
    EXPECT_EQ(result.keptLastGood, std::vector<int32_t>{0});
    ASSERT_EQ(result.unbuilt.size(), 1u);
    EXPECT_EQ(result.unbuilt[0].index, 0);
    EXPECT_TRUE(result.unbuilt[0].kept);
    EXPECT_EQ(result.unbuilt[0].problems, std::vector<std::string>{"the file says broken"});
    EXPECT_EQ(counts.inits, 3);    // the failed build was made
    EXPECT_EQ(counts.deletes, 1);  // and dropped

    // A new effect that does not build has no last good build to keep; it is named too.
    Demo::DemoScript added = script;
    added.effects.push_back(entry("File=" + other + "\r\n"));
    added.events.push_back(event(2, 1.0f));
    result = swapper.swap(player->system(), added, {});
    ASSERT_EQ(result.unbuilt.size(), 1u);
    EXPECT_EQ(result.unbuilt[0].index, 2);
    EXPECT_FALSE(result.unbuilt[0].kept);
    swapper.swap(player->system(), script, {});
    EXPECT_EQ(effectAt(0), good);

    Demo::DemoScript pointedElsewhere = script;
    pointedElsewhere.effects[0].text = "File=" + other + "\r\n";
    result = swapper.swap(player->system(), pointedElsewhere, {});
    EXPECT_EQ(effectAt(0), good);
    EXPECT_EQ(swapper.filesOf(good).count(fs::path(other).lexically_normal().string()), 1u)
        << "a fix of the file the failed build read remakes it";

    file("other.frag", "fixed");
    result = swapper.swap(player->system(), pointedElsewhere, {fs::path(other).lexically_normal().string()});
    EXPECT_NE(effectAt(0), good);
    EXPECT_EQ(result.recreated, std::vector<int32_t>{0});
    EXPECT_FALSE(effectAt(0)->failedToBuild());
}

// Effects are initialised in index order from one generator; a swap leaves the generator's
// state after loading equal to a fresh load's, remaking later effects whose init would now
// draw other numbers, and leaves the running generator alone.
TEST_F(ScriptSwapTest, RandomDrawsAtInitMatchAFreshLoad) {
    auto freshOrigin = [](const Demo::DemoScript& script) {
        Demo::setRandomState(1);
        for (const Demo::EffectEntry& e : script.effects) CountingEffect().init(e.text.c_str());
        return Demo::randomState();
    };
    Demo::DemoScript script;
    script.effects = {entry("Draws=2\r\n"), entry("Draws=3\r\nName=x\r\n")};
    Demo::setRandomState(777);
    EXPECT_EQ(swapper.swap(player->system(), script, {}).originRandomState, freshOrigin(script));
    Demo::Effect* second = effectAt(1);

    const struct { const char* first; bool secondKept; } cases[] = {
        {"Draws=2\r\nName=renamed\r\n", true},  // the same draws: the second starts where it did
        {"Draws=5\r\n", false},                 // more draws: the second would draw other numbers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Demo::DemoScript edited = script;
        edited.effects[0].text = c.first;
        Demo::setRandomState(4242);
        const auto result = swapper.swap(player->system(), edited, {});
        EXPECT_EQ(Demo::randomState(), 4242u);
        EXPECT_EQ(result.originRandomState, freshOrigin(edited));
        EXPECT_EQ(effectAt(1) == second, c.secondKept);
        second = effectAt(1);
    }
}

}  // namespace
