// The /api/show object of a small show built here: effects and events by name and index,
// which events animators drive, times written as the script's floats, where the sound and the
// MIDI file lie, and the beat grid chosen as the live session chooses it.
#include "studio/studio_show.h"

#include "assets/midi_writer.h"
#include "player/effect_types.h"
#include "support/image_fixtures.h"
#include "support/show_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class StudioShow : public ::testing::Test {
protected:
    void SetUp() override {
        Demo::registerAllEffectTypes();
        dir = testsupport::freshDirectory("studio_show");
        // Half a second of silence is all the sound file needs to be: only its name counts.
        const std::vector<uint8_t> silence = testsupport::stereoWav(22050, [](uint32_t) { return 0; });
        ASSERT_TRUE(testsupport::writeBytes(dir + "/tone.wav", silence));
        writeNotes(dir + "/notes.mid");

        const int32_t sound = testsupport::effectTypeId("sound-file"), midi = testsupport::effectTypeId("midi-file");
        const int32_t clear = testsupport::effectTypeId("clear-colour"), fade = testsupport::effectTypeId("fade");
        script.effects = {{sound, "Sound file=tone.wav"}, {midi, "MIDI File=notes.mid"}, {clear, ""}, {fade, ""},
                          {61, ""}};
        Demo::TimelineEvent tone = testsupport::timelineEvent(0, 1.0f, 9.0f, 0);
        tone.params[0] = 1.5f;  // half a second into the file at its start
        script.events = {tone,
                         testsupport::timelineEvent(1, 0.5f, 9.5f, 1),
                         testsupport::timelineEvent(2, 0.0f, 7.27f, 2),
                         testsupport::timelineEvent(3, 7.27f, 14.54f, 5),
                         testsupport::timelineEvent(2, 14.54f, 0.1f, 15),
                         testsupport::timelineEvent(9, 2.0f, 1.0f, 3)};
        Demo::ParamAnimator alpha;
        alpha.eventIndex = 3;
        alpha.paramIndex = 4;
        script.animators = {alpha};

        // The TOML gave four of the five effects a name, and every event but the last one.
        names.effects = {"tone", "notes", "backdrop", "flash"};
        names.events = {"tone", "notes", "backdrop", "flash in", "backdrop"};
        media = lamina::findShowMedia(script, dir);
        ASSERT_TRUE(lamina::readMidiNotes(media, midi_));
    }

    // One track named "bass" at 100 BPM (480 ticks a beat): note-offs at 0.6 s and 1.2 s;
    // a second track with no name and no note.
    static void writeNotes(const std::string& path) {
        lamina::assets::MidiTrackData bass;
        bass.messages = {{0, 0xFF, 0x51, 0, {0x09, 0x27, 0xC0}}, {0, 0xFF, 0x03, 0, {'b', 'a', 's', 's'}},
                         {0, 0x90, 40, 100, {}}, {480, 0x80, 40, 0, {}},
                         {480, 0x90, 43, 100, {}}, {960, 0x80, 43, 0, {}}};
        lamina::assets::MidiTrackData empty;
        empty.messages = {{0, 0xC0, 5, 0, {}}};  // a program change only
        const std::vector<uint8_t> bytes = lamina::assets::writeMidi({bass, empty}, 480);
        ASSERT_TRUE(testsupport::writeBytes(path, bytes));
    }

    lamina::studio::ShowFacts facts() const {
        lamina::studio::ShowFacts f;
        f.name = "show.toml";
        f.revision = 3;
        f.end = 7.27f + 14.54f;
        f.beat = lamina::studio::showBeat(script, names, &midi_);
        f.soundSeconds = 2.5;
        return f;
    }

    std::string dir;
    Demo::DemoScript script;
    lamina::ScriptNames names;
    lamina::ShowMedia media;
    lamina::MidiNotes midi_;
};

TEST_F(StudioShow, ListsEffectsAndEventsByNameWithTheirPlaceAndAnimators) {
    const json show = lamina::studio::showJson(script, names, facts(), media, &midi_);

    EXPECT_EQ(show["name"], "show.toml");
    EXPECT_EQ(show["revision"], 3);
    EXPECT_EQ(show["fps"], 60);
    EXPECT_EQ(show["layers"], 16);
    EXPECT_EQ(show["beats_per_bar"], 4);

    const struct {
        const char* name;
        int type;
        json typeName;
    } effects[] = {{"tone", 48, "sound-file"}, {"notes", 49, "midi-file"}, {"backdrop", -1, "clear-colour"},
                   {"flash", -1, "fade"}, {"#4", 61, nullptr}};
    ASSERT_EQ(show["effects"].size(), std::size(effects));
    for (size_t i = 0; i < std::size(effects); ++i) {
        SCOPED_TRACE(i);
        const json& e = show["effects"][i];
        EXPECT_EQ(e["name"], effects[i].name);
        EXPECT_EQ(e["type"], script.effects[i].typeId);
        if (effects[i].type >= 0) {
            EXPECT_EQ(e["type"], effects[i].type);
        }
        EXPECT_EQ(e["type_name"], effects[i].typeName);
    }

    // Times as the floats the script holds, written shortest: 7.27, not 7.269999980926514.
    const struct {
        const char* name;
        json effect;
        const char* start;
        const char* duration;
        int layer;
        bool animated;
    } events[] = {{"tone", 0, "1", "9", 0, false},          {"notes", 1, "0.5", "9.5", 1, false},
                  {"backdrop", 2, "0", "7.27", 2, false},   {"flash in", 3, "7.27", "14.54", 5, true},
                  {"backdrop", 2, "14.54", "0.1", 15, false}, {"", nullptr, "2", "1", 3, false}};
    ASSERT_EQ(show["events"].size(), std::size(events));
    for (size_t i = 0; i < std::size(events); ++i) {
        SCOPED_TRACE(i);
        const json& e = show["events"][i];
        EXPECT_EQ(e["index"], i);
        EXPECT_EQ(e["name"], events[i].name);
        EXPECT_EQ(e["effect"], events[i].effect);
        EXPECT_EQ(e["start"].dump(), events[i].start);
        EXPECT_EQ(e["duration"].dump(), events[i].duration);
        EXPECT_EQ(e["layer"], events[i].layer);
        EXPECT_EQ(e["animated"], events[i].animated);
    }
    EXPECT_EQ(show["end"].dump(), "21.81");
}

TEST_F(StudioShow, PlacesTheSoundAndTheMidiTracks) {
    const json show = lamina::studio::showJson(script, names, facts(), media, &midi_);
    EXPECT_EQ(show["sound"].dump(), R"({"duration":2.5,"position":0.5,"start":1})");
    EXPECT_EQ(show["midi"].dump(),
              R"({"start":0.5,"tracks":[{"name":"bass","times":[0.6,1.2]},{"name":"","times":[]}]})");

    // Unknown until decoded; none without a file; none when the MIDI file was not read.
    lamina::studio::ShowFacts undecoded = facts();
    undecoded.soundSeconds.reset();
    EXPECT_TRUE(lamina::studio::showJson(script, names, undecoded, media, &midi_)["sound"]["duration"].is_null());
    EXPECT_TRUE(lamina::studio::showJson(script, names, facts(), lamina::ShowMedia(), &midi_)["sound"].is_null());
    EXPECT_TRUE(lamina::studio::showJson(script, names, facts(), media, nullptr)["midi"].is_null());
}

// The TOML's tempo first, then the MIDI file's, then 120; beats from the MIDI event's start.
TEST_F(StudioShow, CountsBeatsAsTheLiveSessionDoes) {
    const struct {
        double tomlTempo;
        bool midiRead;
        double tempo;
    } cases[] = {{132.0, true, 132.0}, {0.0, true, 100.0}, {0.0, false, 120.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        names.tempo = c.tomlTempo;
        const lamina::studio::ShowBeat beat = lamina::studio::showBeat(script, names, c.midiRead ? &midi_ : nullptr);
        EXPECT_DOUBLE_EQ(beat.tempo, c.tempo);
        EXPECT_EQ(beat.origin, 0.5);
    }
    // The written tempo, whole as the TOML gives it.
    names.tempo = 132.0;
    lamina::studio::ShowFacts f = facts();
    const json show = lamina::studio::showJson(script, names, f, media, &midi_);
    EXPECT_EQ(show["tempo"].dump(), "132");
    EXPECT_EQ(show["beat_origin"].dump(), "0.5");

    // Without a MIDI event beats count from 0.
    script.events.erase(script.events.begin() + 1);
    EXPECT_EQ(lamina::studio::showBeat(script, names, nullptr).origin, 0.0);
}

TEST(StudioShowFloats, WritesTheShortestDecimalOfTheFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{7.27f, "7.27"}, {0.1f, "0.1"}, {220.0f, "220"}, {-3.5f, "-3.5"}, {1e-7f, "1e-07"},
                 {3.4028235e38f, "3.4028235e+38"}, {std::numeric_limits<float>::quiet_NaN(), "null"},
                 {std::numeric_limits<float>::infinity(), "null"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const json written = lamina::studio::floatJson(c.value);
        EXPECT_EQ(written.dump(), c.text);
        // Whatever its form, the value reads back as the same float.
        if (!written.is_null()) {
            EXPECT_EQ(static_cast<float>(written.get<double>()), c.value);
        }
    }
}

}  // namespace
