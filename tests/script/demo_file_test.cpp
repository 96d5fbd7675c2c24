/*
 * Tests the demo file format at three levels: bytes parsed into a script and written back, indices
 * that point outside their tables, and whole files loaded through System. The first two work on
 * memory alone. The loading tests save a file, load it with a fixture that makes effect type 0 a
 * recorder, and then check the system's counts, the texts passed to init and the messages shown.
 */
#include "demo_bytes.h"

#include "platform/platform.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testfile::DemoBytes;

// Compares bits because == would treat 0.0f and -0.0f as equal and a NaN as different from itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

Demo::TimelineEvent distinctEvent() {
    Demo::TimelineEvent e;
    e.start = 1.5f, e.duration = 2.5f, e.layer = -3, e.effectIndex = 1;
    // Runs from -7 at index 0 to 42.5 at index 99 in steps of one half, which floats hold exactly.
    for (int i = 0; i < Demo::eventParamCount; ++i) e.params[i] = 0.5f * i - 7.0f;
    return e;
}

void expectSameAnimator(const Demo::ParamAnimator& a, const Demo::ParamAnimator& b) {
    // Every field is 4 bytes or a mode byte: compare field by field through the writer's bytes.
    Demo::DemoScript sa, sb;
    // Each script holds nothing but the one animator, so any difference in the written bytes comes
    // from it.
    sa.animators = {a};
    sb.animators = {b};
    EXPECT_EQ(Demo::writeDemoFile(sa), Demo::writeDemoFile(sb));
    // A field that the writer left out would go unnoticed in the byte comparison, so a few are
    // also compared directly.
    EXPECT_EQ(a.syncMode, b.syncMode);
    EXPECT_EQ(a.spareE, b.spareE);
    EXPECT_TRUE(sameBits(a.keys[99].value, b.keys[99].value));
}

TEST(DemoFile, ReadsEveryFieldAtItsOffsetAndWritesTheSameBytes) {
    DemoBytes file;
    // The first effect has an empty text, so the second is found only if a length of zero is read
    // as no characters.
    file.header(3, -2.5f).i32(2).effect(0, "").effect(1, "Key=value\r\n");
    file.i32(1).event(distinctEvent());
    file.i32(1).animator(testfile::distinctAnimator());

    Demo::DemoFileContents read = Demo::readDemoFile(file.bytes.data(), file.bytes.size());
    ASSERT_TRUE(read.versionOk);
    EXPECT_FALSE(read.truncated);
    EXPECT_TRUE(read.problems.empty());
    const Demo::DemoScript& s = read.script;
    EXPECT_EQ(s.timeOffset, -2.5f);
    // Stops the test on a wrong size, since the lines below index into the vector.
    ASSERT_EQ(s.effects.size(), 2u);
    EXPECT_EQ(s.effects[1].typeId, 1);
    EXPECT_EQ(s.effects[1].text, "Key=value\r\n");
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].layer, -3);
    EXPECT_EQ(s.events[0].params[99], 0.5f * 99 - 7.0f);
    ASSERT_EQ(s.animators.size(), 1u);
    const Demo::ParamAnimator& a = s.animators[0];
    EXPECT_EQ(a.outputScale, -4.25f);
    EXPECT_EQ(a.powerMode, 1);
    EXPECT_EQ(a.sineOffset, 10.0f);
    EXPECT_EQ(a.randomMode, 3);
    EXPECT_EQ(a.syncMode, 255);
    EXPECT_EQ(a.syncChannel, 13);
    EXPECT_EQ(a.spareMode, 15);
    EXPECT_EQ(a.spareB, 0xFFFFFFFFu);
    EXPECT_EQ(a.spareE, 0x7FC00001u);
    EXPECT_EQ(a.curveMode, 4);
    EXPECT_EQ(a.curveEdge, 21.0f);
    EXPECT_EQ(a.keys[0].time, 100.0f);
    EXPECT_EQ(a.keys[99].value, 1099.0f);
    expectSameAnimator(a, testfile::distinctAnimator());

    // Comparing the whole file also covers the counts, the section order and the fields not
    // checked singly above.
    EXPECT_EQ(Demo::writeDemoFile(s), file.bytes);
}

TEST(DemoFile, ToleratesWrongVersionsShortFilesAndHugeCounts) {
    const std::string longText(300, 't');
    // The sizes count the records kept, including one that is only partly there: two events with
    // the last 100 bytes cut off still give 2. A record with no bytes left is not added, so
    // INT_MAX announced effects with one present give 1. A negative count or length is a problem
    // rather than a truncation: it is taken as zero and reading goes on, so three negative counts
    // give three problems.
    const struct {
        const char* name;
        DemoBytes file;
        // Depends only on the first four bytes: a header cut to 6 of its 8 bytes still has a good
        // version and is truncated in the time offset. With a wrong or absent version nothing more
        // is read, and the file does not count as truncated.
        bool versionOk;
        const char* truncatedIn;  // "" when complete
        size_t effects, events, animators, problems;
    } cases[] = {
        {"version 2", DemoBytes().header(2).i32(0).i32(0).i32(0), false, "", 0, 0, 0, 0},
        {"version 4", DemoBytes().header(4).i32(0).i32(0).i32(0), false, "", 0, 0, 0, 0},
        {"empty file", DemoBytes(), false, "", 0, 0, 0, 0},
        {"all counts zero", DemoBytes().header().i32(0).i32(0).i32(0), true, "", 0, 0, 0, 0},
        {"text longer than 254", DemoBytes().header().i32(1).effect(0, longText).i32(0).i32(0),
         true, "", 1, 0, 0, 0},
        {"cut in the header", DemoBytes().header().cut(2), true, "header", 0, 0, 0, 0},
        {"text longer than the file", DemoBytes().header().i32(1).i32(0).i32(1000).raw("abc"),
         true, "effect", 1, 0, 0, 0},
        {"effect count past the end", DemoBytes().header().i32(INT_MAX).effect(0, "x"), true,
         "effect", 1, 0, 0, 0},
        {"cut inside an event",
         DemoBytes().header().i32(0).i32(2).event(distinctEvent()).event(distinctEvent()).cut(100),
         true, "event", 0, 2, 0, 0},
        {"animator count past the end",
         DemoBytes().header().i32(0).i32(0).i32(1000000).animator(testfile::distinctAnimator()),
         true, "animator", 0, 0, 1, 0},
        {"negative counts", DemoBytes().header().i32(-1).i32(-5).i32(INT_MIN), true, "", 0, 0, 0, 3},
        {"negative text length", DemoBytes().header().i32(1).i32(0).i32(-7).i32(0).i32(0), true,
         "", 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Demo::DemoFileContents read = Demo::readDemoFile(c.file.bytes.data(), c.file.bytes.size());
        EXPECT_EQ(read.versionOk, c.versionOk);
        // The flag and the section name must agree: the name is empty exactly when the file is
        // complete.
        EXPECT_EQ(read.truncated, c.truncatedIn[0] != '\0');
        EXPECT_STREQ(read.truncatedIn, c.truncatedIn);
        EXPECT_EQ(read.script.effects.size(), c.effects);
        EXPECT_EQ(read.script.events.size(), c.events);
        EXPECT_EQ(read.script.animators.size(), c.animators);
        EXPECT_EQ(read.problems.size(), c.problems);
    }
}

TEST(DemoFile, PartlyReadRecordsKeepZeroInTheirUnreadFields) {
    // The length announces 10 characters but only 3 follow, so the text keeps those 3.
    DemoBytes file = DemoBytes().header().i32(1).i32(0).i32(10).raw("abc");
    Demo::DemoFileContents text = Demo::readDemoFile(file.bytes.data(), file.bytes.size());
    ASSERT_EQ(text.script.effects.size(), 1u);
    EXPECT_EQ(text.script.effects[0].text, "abc");

    // Cutting 8 bytes removes the last two floats, params[98] and params[99], and nothing before
    // them.
    DemoBytes events = DemoBytes().header().i32(0).i32(1).event(distinctEvent()).cut(8);
    Demo::DemoFileContents read = Demo::readDemoFile(events.bytes.data(), events.bytes.size());
    ASSERT_EQ(read.script.events.size(), 1u);
    EXPECT_EQ(read.script.events[0].start, 1.5f);
    EXPECT_EQ(read.script.events[0].params[97], distinctEvent().params[97]);
    EXPECT_EQ(read.script.events[0].params[98], 0.0f);
    EXPECT_EQ(read.script.events[0].params[99], 0.0f);
}

TEST(DemoFile, NamesEveryIndexOutsideItsRange) {
    // Each case breaks one index and leaves the others at 0, which is valid for a script with one
    // effect and one event, so exactly one problem must come back. The limits are exclusive: with
    // a single event, index 1 is already outside, as are parameter 100 and channel 2048. The sync
    // mode is not 0 here, because the channel is checked only when it is used.
    const struct {
        const char* name;
        int32_t effectIndex, eventIndex, paramIndex, syncChannel;
        uint8_t syncMode;
        const char* mentions;
    } cases[] = {
        {"effect index", 5, 0, 0, 0, 1, "effect index 5"},
        {"negative effect index", -1, 0, 0, 0, 1, "effect index -1"},
        {"event index", 0, 1, 0, 0, 1, "event index 1"},
        {"param index", 0, 0, 100, 0, 1, "parameter index 100"},
        {"sync channel", 0, 0, 0, Demo::syncChannelCount, 1, "sync channel 2048"},
        {"negative sync channel", 0, 0, 0, -1, 2, "sync channel -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Demo::DemoScript script;
        script.effects.resize(1);
        script.events.resize(1);
        script.events[0].effectIndex = c.effectIndex;
        script.animators.resize(1);
        script.animators[0].eventIndex = c.eventIndex;
        script.animators[0].paramIndex = c.paramIndex;
        script.animators[0].syncChannel = c.syncChannel;
        script.animators[0].syncMode = c.syncMode;
        std::vector<std::string> problems = Demo::findIndexProblems(script);
        // Exactly one, so a bad index must not cause a second complaint about something else.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.mentions), std::string::npos) << problems[0];
    }
    Demo::DemoScript unusedChannel;
    unusedChannel.events.resize(1);
    unusedChannel.effects.resize(1);
    unusedChannel.animators.resize(1);
    unusedChannel.animators[0].syncChannel = 5000;  // sync mode 0: never read
    EXPECT_TRUE(Demo::findIndexProblems(unusedChannel).empty());
}

// Loading through the System: effect creation, init texts and the messages.

std::vector<std::string> initTexts;
// init appends to both lists, so equal positions belong to the same effect. They are globals
// because System creates the effects through the factory, which gives a test no way to pass in a
// place to record.
std::vector<Demo::System*> initSystems;

// Records the system pointer as it stands during init, which shows that it is set before init is
// called.
struct TextRecorder : Demo::Effect {
    void init(const char* text) override {
        initTexts.push_back(text);
        initSystems.push_back(system);
    }
};

// Loads files into a real System with type 0 registered as TextRecorder. The type table and the
// two lists outlive a test, so SetUp clears the lists and TearDown registers a plain effect under
// type 0 again.
class DemoLoad : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        const Demo::EffectType recorder{0, "recorder", Demo::makeEffect<TextRecorder>};
        Demo::registerEffectTypes(&recorder, 1);
        initTexts.clear();
        initSystems.clear();
    }
    void TearDown() override {
        // Without this, later tests in the same process would still get recorders for type 0.
        const Demo::EffectType plain{0, "nothing", Demo::makeEffect<Demo::Effect>};
        Demo::registerEffectTypes(&plain, 1);
        HeadlessGLTest::TearDown();
    }
    void load(const DemoBytes& file) {
        // One file per test: ctest runs tests of this suite in parallel processes.
        const std::string path = ::testing::TempDir() + "demo_load_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".demo";
        file.save(path);
        system->load(path.c_str());
    }
    // Checks as well as collects: each message from a load must have an empty title and no owner
    // window.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : platform::recordedMessages()) {
            EXPECT_EQ(m.title, "");
            EXPECT_FALSE(m.hasOwner);
            texts.push_back(m.text);
        }
        return texts;
    }
};

TEST_F(DemoLoad, AMissingFileOrAWrongVersionLeavesTheSystemEmpty) {
    system->load((::testing::TempDir() + "no-such-file.demo").c_str());
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"invalid demofile. no script to run"});

    // The first file announces an effect that must not be created, since loading stops at the
    // version. The last is an empty file: it exists, so it counts as a version conflict and not as
    // missing.
    const DemoBytes wrong[] = {DemoBytes().header(2).i32(1).effect(0, ""), DemoBytes().header(4),
                               DemoBytes()};
    for (const DemoBytes& file : wrong) {
        // Drops the message of the previous load, so that exactly one is expected each time.
        platform::clearRecordedMessages();
        load(file);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"version conflict in demofile"});
        EXPECT_EQ(system->effectCount, 0);
        EXPECT_TRUE(initTexts.empty());
    }
}

TEST_F(DemoLoad, CreatesAndInitialisesEveryEffectInOrder) {
    // 301 characters in all, which must reach init uncut.
    const std::string longText = std::string(299, 'v') + "\r\n";
    Demo::ParamAnimator modes;
    // Mode values that evaluate ignores are still loaded as they stand, without a message.
    modes.powerMode = 3, modes.curveMode = 255;
    load(DemoBytes().header(3, -30.0f).i32(3).effect(0, "A=1\r\n").effect(0, "").effect(0, longText)
             .i32(1).event(Demo::TimelineEvent{}).i32(1).animator(modes));
    EXPECT_TRUE(messageTexts().empty());
    EXPECT_EQ(system->timeOffset, -30.0f);
    ASSERT_EQ(system->effectCount, 3);
    EXPECT_EQ(initTexts, (std::vector<std::string>{"A=1\r\n", "", longText}));
    for (Demo::System* s : initSystems) EXPECT_EQ(s, system.get());
    ASSERT_EQ(system->eventCount, 1);
    ASSERT_EQ(system->animatorCount, 1);
    EXPECT_EQ(system->animators[0]->powerMode, 3);
    EXPECT_EQ(system->animators[0]->curveMode, 255);
}

TEST_F(DemoLoad, UnknownTypeIdsBecomeEffectsThatDoNothing) {
    // Effect 0 has a known type; the other three do not, yet each still fills its slot. Event
    // indices therefore keep matching the file's order, and playback finds no null pointer.
    load(DemoBytes().header().i32(4).effect(0, "").effect(61, "").effect(69, "").effect(-1, "")
             .i32(0).i32(0));
    ASSERT_EQ(system->effectCount, 4);
    for (int i = 0; i < 4; ++i) ASSERT_NE(system->effects[i], nullptr);
    std::vector<std::string> texts = messageTexts();
    // The unknown ids share one message, so a file with many of them does not show a box for each.
    ASSERT_EQ(texts.size(), 1u);
    for (const char* part : {"effect 1: type id 61", "effect 2: type id 69", "effect 3: type id -1"})
        EXPECT_NE(texts[0].find(part), std::string::npos) << texts[0];
}

TEST_F(DemoLoad, ReportsATruncatedFileOnceAndKeepsWhatItHolds) {
    Demo::TimelineEvent bad;
    bad.effectIndex = 7;
    // Three events are announced and two are written, the second short of its last 10 bytes. Its
    // effect index lies at offset 12 of 416 and survives, so both events are kept and both are
    // reported. The animator count is never reached and stays 0.
    load(DemoBytes().header().i32(1).effect(0, "").i32(3).event(bad).event(bad).cut(10));
    EXPECT_EQ(system->effectCount, 1);
    EXPECT_EQ(system->eventCount, 2);
    EXPECT_EQ(system->animatorCount, 0);
    std::vector<std::string> texts = messageTexts();
    // One message for the truncation, then one that gathers the index problems.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("truncated in its event section"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("event 0: effect index 7"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("event 1: effect index 7"), std::string::npos) << texts[1];
}

}  // namespace
