// The text keys in the effect tables are the keys the effects' init reads: for every type that
// reads its text through findParam, a text with all its keys asks for nothing missing, and a
// text without any one of them asks for exactly that one.
#include "platform/platform.h"
#include "player/effect_types.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class EffectTextKeys : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        platform::selectAudioMode(platform::AudioMode::Offline);
        ASSERT_TRUE(platform::startAudio());
        Demo::registerAllEffectTypes();
    }
    void TearDown() override {
        platform::closeAudio();
        HeadlessGLTest::TearDown();
    }

    // The keys init asked for and did not find: findParam's messages are titled with the key.
    std::vector<std::string> missingAfterInit(int32_t id, const std::string& text) {
        platform::clearRecordedMessages();
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
        EXPECT_NE(effect, nullptr) << id;
        if (!effect) return {};
        effect->system = system.get();
        effect->init(text.c_str());
        std::vector<std::string> missing;
        for (const platform::RecordedMessage& m : platform::recordedMessages())
            if (m.text.find("not specified in the demoscript") != std::string::npos) missing.push_back(m.title);
        platform::clearRecordedMessages();
        return missing;
    }
};

TEST_F(EffectTextKeys, TheTableListsExactlyTheKeysInitAsksFor) {
    int typesChecked = 0;
    for (int32_t id = 0; id <= Demo::lastEffectTypeId; ++id) {
        const Demo::EffectType* type = Demo::findEffectType(id);
        // findParam asks for every key it is given: such types' keys are all required. The
        // shaders and the sync tracks read their text with readers of their own.
        if (!type || type->textKeys.empty() || type->textParams ||
            std::any_of(type->textKeys.begin(), type->textKeys.end(),
                        [](const Demo::EffectTextKey& key) { return !key.required; }))
            continue;
        ++typesChecked;
        std::string all;
        for (const Demo::EffectTextKey& key : type->textKeys) all += std::string(key.name) + "=\r\n";
        EXPECT_EQ(missingAfterInit(id, all), std::vector<std::string>{}) << type->name;
        for (const Demo::EffectTextKey& left : type->textKeys) {
            std::string text;
            for (const Demo::EffectTextKey& key : type->textKeys)
                if (&key != &left) text += std::string(key.name) + "=\r\n";
            EXPECT_EQ(missingAfterInit(id, text), std::vector<std::string>{left.name}) << type->name;
        }
    }
    // sound-file, midi-file, bind-textures, the two program bindings, textured-rectangle, mesh.
    EXPECT_EQ(typesChecked, 7);
}

// Types that read text name every key they read, and which are files; the others read none.
TEST_F(EffectTextKeys, EveryTypeThatReadsTextListsItsKeys) {
    const struct {
        const char* type;
        std::vector<std::string> files;
    } cases[] = {
        {"sound-file", {"Sound file"}},
        {"midi-file", {"MIDI File"}},
        {"mesh", {"MeshFile", "Texture0", "Texture1", "Texture2", "VertexProgram", "FragmentProgram"}},
        {"shader", {"Fragment", "Common"}},
        {"bind-shader", {"Vertex", "Fragment"}},
        {"sync-tracks", {}},
        {"clear-colour", {}},
    };
    for (const auto& c : cases) {
        const Demo::EffectType* type = Demo::findEffectTypeByName(c.type);
        ASSERT_NE(type, nullptr) << c.type;
        std::vector<std::string> files;
        for (const Demo::EffectTextKey& key : type->textKeys)
            if (key.file) files.push_back(key.name);
        EXPECT_EQ(files, c.files) << c.type;
    }
    EXPECT_TRUE(Demo::findEffectTypeByName("sync-tracks")->textKeys.find("Track")->repeats);
    EXPECT_TRUE(Demo::findEffectTypeByName("shader")->textKeys.find("Uniform")->repeats);
    EXPECT_EQ(Demo::findEffectTypeByName("bind-shader")->textKeys.find("Target"), nullptr);
    EXPECT_TRUE(Demo::findEffectTypeByName("clear-colour")->textKeys.empty());
}

}  // namespace
