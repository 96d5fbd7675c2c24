// The shipped show, content/show.toml: it compiles, puts every effect class on stage, keeps the
// scenes on the music's phrases, starts the soundtrack and the MIDI sync with the demo and
// ends in black before the player stops at 219 s.
#include "assets/asset_set.h"
#include "assets/pictures.h"
#include "script/script_toml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float endTime = 219.0f;           // the player stops here
constexpr double phrase = 16 * 60.0 / 132;  // sixteen beats at 132 BPM, 7.2727 s

class ShowScript : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(LAMINA_SHOW_TOML, std::ios::binary);
        ASSERT_TRUE(in) << LAMINA_SHOW_TOML;
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        compiled = lamina::scriptFromToml(text.str(), "show.toml", show, error);
        compileError = error;
    }

    void SetUp() override { ASSERT_TRUE(compiled) << compileError; }

    static int32_t typeOf(const Demo::TimelineEvent& e) {
        return show.effects[static_cast<size_t>(e.effectIndex)].typeId;
    }
    static float endOf(const Demo::TimelineEvent& e) { return e.start + e.duration; }
    static bool animated(size_t event, int first, int count) {
        for (const Demo::ParamAnimator& a : show.animators)
            if (a.eventIndex == static_cast<int32_t>(event) && a.paramIndex >= first &&
                a.paramIndex < first + count)
                return true;
        return false;
    }
    // Whether the event puts anything visible into the frame.
    static bool draws(size_t index) {
        const Demo::TimelineEvent& e = show.events[index];
        switch (typeOf(e)) {
        case 1:  // clear colour: visible unless it clears to black
        case 4:
            return e.params[0] != 0.0f || e.params[1] != 0.0f || e.params[2] != 0.0f || animated(index, 0, 3);
        case 33:  // rectangle, fade and pulse: visible unless their alpha stays 0
            return e.params[7] != 0.0f || animated(index, 7, 1);
        case 37:
        case 38:
            return e.params[3] != 0.0f || animated(index, 3, 1);
        case 40:
        case 62: case 63: case 64: case 65: case 66: case 67:
            return true;
        default:
            return false;
        }
    }

    static Demo::DemoScript show;
    static bool compiled;
    static std::string compileError;
};

Demo::DemoScript ShowScript::show;
bool ShowScript::compiled = false;
std::string ShowScript::compileError;

TEST_F(ShowScript, EventsAndAnimatorsReferToWhatExists) {
    for (const Demo::TimelineEvent& e : show.events) {
        ASSERT_GE(e.effectIndex, 0);
        ASSERT_LT(static_cast<size_t>(e.effectIndex), show.effects.size());
        EXPECT_GE(e.layer, 0);
        EXPECT_LT(e.layer, Demo::layerCount);
        EXPECT_GT(e.duration, 0.0f);
    }
    for (const Demo::ParamAnimator& a : show.animators) {
        ASSERT_GE(a.eventIndex, 0);
        ASSERT_LT(static_cast<size_t>(a.eventIndex), show.events.size());
        EXPECT_GE(a.paramIndex, 0);
        EXPECT_LT(a.paramIndex, Demo::eventParamCount);
        // The scale multiplies the whole result, and an animator written without one pins its
        // parameter to 0.
        EXPECT_NE(a.outputScale, 0.0f) << "animator of event " << a.eventIndex << " param " << a.paramIndex;
        if (a.syncMode != 0) {
            EXPECT_GE(a.syncChannel, 0);
            EXPECT_LT(a.syncChannel, 1024);
        }
    }
}

TEST_F(ShowScript, EveryEffectClassIsOnStage) {
    std::set<int32_t> used;
    for (const Demo::TimelineEvent& e : show.events) used.insert(typeOf(e));
    std::vector<int32_t> required;
    for (int32_t id = 1; id <= 16; ++id) required.push_back(id);
    for (int32_t id = 19; id <= 33; ++id) required.push_back(id);
    for (int32_t id : {37, 38, 40, 48, 49}) required.push_back(id);
    for (int32_t id = 56; id <= 60; ++id) required.push_back(id);
    for (int32_t id = 62; id <= 67; ++id) required.push_back(id);
    for (int32_t id : required) EXPECT_TRUE(used.count(id)) << "no event plays effect type " << id;
}

TEST_F(ShowScript, ScenesStartOnPhrasesAndRunPastTheirTimings) {
    // The last moment each scene times itself (s): fur sphere's cut, ripple pool's logo fully in
    // plus its 3-second ending, slime paint three phrases along the panorama, the cloth's drop,
    // the bands' third cut, the credits all shown.
    struct Scene {
        int32_t id;
        float minimumDuration;
    };
    const Scene scenes[] = {{64, 14.5f}, {62, 33.0f}, {65, 21.8f}, {66, 15.27f}, {63, 21.81f}, {67, 13.0f}};
    for (const Scene& scene : scenes) {
        int events = 0;
        for (const Demo::TimelineEvent& e : show.events) {
            if (typeOf(e) != scene.id) continue;
            ++events;
            const double phrases = e.start / phrase;
            EXPECT_NEAR(phrases, std::round(phrases), 1e-3 / phrase)
                << "scene " << scene.id << " starts at " << e.start << " s, off the 16-beat grid";
            EXPECT_GT(e.duration, scene.minimumDuration) << "scene " << scene.id;
            EXPECT_LE(endOf(e), endTime) << "scene " << scene.id;
        }
        EXPECT_GE(events, 1) << "scene " << scene.id;
    }
}

TEST_F(ShowScript, SoundtrackAndMidiStartWithTheDemoAndCoverIt) {
    for (int32_t id : {48, 49}) {
        int events = 0;
        for (const Demo::TimelineEvent& e : show.events) {
            if (typeOf(e) != id) continue;
            ++events;
            EXPECT_EQ(e.start, 0.0f) << "type " << id;
            EXPECT_EQ(e.layer, 0) << "type " << id;
            EXPECT_GE(endOf(e), endTime) << "type " << id;
            if (id == 48) {
                EXPECT_EQ(e.params[0], 0.0f) << "the soundtrack starts at its beginning";
            }
        }
        EXPECT_EQ(events, 1) << "type " << id;
    }
    EXPECT_EQ(show.timeOffset, 0.0f);
}

TEST_F(ShowScript, AnimatorsUseEveryComponentAndFollowTheMusic) {
    bool power = false, sine = false, random = false, curve = false;
    bool spectrum = false, kick = false, snare = false;
    for (const Demo::ParamAnimator& a : show.animators) {
        power |= a.powerMode != 0;
        sine |= a.sineMode != 0;
        random |= a.randomMode != 0;
        curve |= a.curveMode != 0;
        if (a.syncMode == 0) continue;
        spectrum |= a.syncChannel >= 0 && a.syncChannel <= 3;  // the bands that move with the kick
        kick |= a.syncChannel == 512 || a.syncChannel == 513;  // MIDI track 0
        snare |= a.syncChannel == 514 || a.syncChannel == 515; // MIDI track 1
    }
    EXPECT_TRUE(power);
    EXPECT_TRUE(sine);
    EXPECT_TRUE(random);
    EXPECT_TRUE(curve);
    EXPECT_TRUE(spectrum);
    EXPECT_TRUE(kick);
    EXPECT_TRUE(snare);
}

TEST_F(ShowScript, EndsInBlackBeforeThePlayerStops) {
    // The last fade to black.
    size_t fade = show.events.size();
    for (size_t i = 0; i < show.events.size(); ++i) {
        const Demo::TimelineEvent& e = show.events[i];
        if (typeOf(e) == 37 && e.params[0] == 0.0f && e.params[1] == 0.0f && e.params[2] == 0.0f &&
            (fade == show.events.size() || endOf(e) > endOf(show.events[fade])))
            fade = i;
    }
    ASSERT_LT(fade, show.events.size()) << "no fade to black";
    const Demo::TimelineEvent& f = show.events[fade];
    EXPECT_LE(endOf(f), endTime);
    EXPECT_GE(f.params[3], 1.0f) << "fully black at its end";
    EXPECT_FALSE(animated(fade, 0, 5));
    const float fadeEnd = endOf(f);
    const float black = fadeEnd - 0.01f;  // a moment when the fade covers the frame
    for (size_t i = 0; i < show.events.size(); ++i) {
        const Demo::TimelineEvent& e = show.events[i];
        if (!draws(i) || i == fade) continue;
        // After the fade nothing is drawn ...
        EXPECT_LE(endOf(e), fadeEnd + 1e-3f) << "event " << i << " draws after the fade to black";
        // ... and while it is black nothing is drawn over it.
        const bool over = e.layer > f.layer || (e.layer == f.layer && i > fade);
        if (over) {
            EXPECT_FALSE(e.start < black && black < endOf(e)) << "event " << i << " draws over the fade";
        }
    }
}

// The mountain scene draws its 512-row panorama at the bottom of the 600-row frame. While it
// plays, an untextured opaque rectangle over it covers rows 512 to the top in the panorama's
// zenith colour, so the sky reaches the top of the frame.
TEST_F(ShowScript, TheSkyAboveThePanoramaIsItsZenith) {
    int scenes = 0;
    for (const Demo::TimelineEvent& scene : show.events) {
        if (typeOf(scene) != 65) continue;
        ++scenes;
        int bands = 0;
        for (const Demo::TimelineEvent& e : show.events) {
            if (typeOf(e) != 33 || e.layer <= scene.layer) continue;
            if (show.effects[static_cast<size_t>(e.effectIndex)].text.find("Texture=\r\n") == std::string::npos) continue;
            if (e.start != scene.start || e.duration != scene.duration) continue;
            ++bands;
            const float bottomRow = (e.params[1] + 1.0f) * 300.0f;
            EXPECT_GT(bottomRow, 511.5f);
            EXPECT_LE(bottomRow, 512.0f + 1e-3f);
            EXPECT_LE(e.params[0], -1.0f);
            EXPECT_GE(e.params[0] + e.params[2], 1.0f);
            EXPECT_GE(e.params[1] + e.params[3], 1.0f);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(e.params[4 + c] * 255.0f, lamina::assets::panoramaZenith[c], 0.01f) << c;
            EXPECT_EQ(e.params[7], 1.0f);
        }
        EXPECT_EQ(bands, 1) << "mountain scene at " << scene.start;
    }
    EXPECT_GT(scenes, 0);
}

TEST_F(ShowScript, EveryFileItNamesIsGenerated) {
    std::set<std::string> generated;
    for (const lamina::assets::Asset& a : lamina::assets::showAssets()) generated.insert(a.path);
    int named = 0;
    for (const Demo::EffectEntry& effect : show.effects) {
        std::istringstream lines(effect.text);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t equals = line.find('=');
            if (equals == std::string::npos || equals + 1 == line.size()) continue;
            const std::string value = line.substr(equals + 1);
            ++named;
            EXPECT_TRUE(generated.count(value)) << "effect type " << effect.typeId << " names " << value;
        }
    }
    EXPECT_GT(named, 0);
}

}  // namespace
