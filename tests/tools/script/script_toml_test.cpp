#include "script/script_toml.h"

#include "script/effect_factory.h"
#include "script/script_keys.h"
#include "player/effect_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

namespace {

float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// decompile, then compile: the bytes must come back unchanged.
void expectRoundTrip(const Demo::DemoScript& script) {
    std::string text = lamina::scriptToToml(script);
    Demo::DemoScript back;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml(text, "show.toml", back, error)) << error << "\n" << text;
    EXPECT_EQ(Demo::writeDemoFile(back), Demo::writeDemoFile(script)) << text;
}

// A script that uses every field, with awkward values everywhere.
Demo::DemoScript everyField() {
    Demo::DemoScript s;
    s.timeOffset = -30.25f;
    s.effects = {{37, ""},
                 {1, "Texture0=a.jpg\r\nSound file= x.ogg\r\n"},
                 {15, "no line end"},
                 {17, "ends in CR\r"},
                 {40, std::string("\0\xff\xe9 bytes\r\n", 10)},
                 {-5, "\"quoted\" \\ back\ttab\x7f\r\n"},
                 {61, std::string(300, 'L') + "\r\n"},
                 {0, "caf\xc3\xa9 \xe2\x82\xac\r\n"}};
    Demo::TimelineEvent fade;
    fade.start = 200, fade.duration = 19, fade.layer = 15, fade.effectIndex = 0;
    fade.params[0] = 0.1f, fade.params[3] = 1, fade.params[4] = 5;
    Demo::TimelineEvent raw = fade;
    raw.params[50] = fromBits(0x7FC00001u);  // a NaN payload, outside the named slots
    raw.params[2] = -0.0f;
    Demo::TimelineEvent odd;
    odd.start = fromBits(1), odd.duration = INFINITY, odd.layer = -7, odd.effectIndex = 99;
    odd.params[99] = fromBits(0xFF800001u);
    Demo::TimelineEvent clear;
    clear.effectIndex = 1, clear.params[0] = 3.4028235e38f, clear.params[3] = 1e-40f;
    s.events = {fade, raw, odd, clear};

    Demo::ParamAnimator a;
    a.eventIndex = 0, a.paramIndex = 3, a.baseValue = 0.5f, a.outputScale = -2;
    a.powerMode = 2, a.powerRate = 1.5f, a.powerExponent = -0.0f;
    a.sineMode = 3, a.sineFrequency = 0.3f, a.sineAmplitude = 7, a.sinePhase = 1e-30f, a.sineOffset = -1;
    a.randomMode = 255, a.randomMin = -1, a.randomMax = 1;
    a.syncMode = 1, a.syncChannel = 1023, a.syncScale = 10;
    a.spareMode = 128, a.spareA = 1, a.spareB = 0xFFFFFFFFu, a.spareC = 0x7FC00000u, a.spareD = 0, a.spareE = 42;
    a.curveMode = 2, a.curveEdge = fromBits(0x7FA00000u);
    for (int k = 0; k < Demo::animatorKeyCount; ++k) a.keys[k] = {0.1f * k, k % 2 ? -0.0f : 1.0f / 3};
    Demo::ParamAnimator b;
    b.eventIndex = 2, b.paramIndex = 100;      // an event with no effect, a parameter outside
    Demo::ParamAnimator c;
    c.eventIndex = -1, c.paramIndex = -1, c.syncChannel = -5;
    Demo::ParamAnimator d;
    d.eventIndex = 0, d.paramIndex = 1;  // "colour[1]"
    d.keys[99] = {1, 2};
    s.animators = {a, b, c, d};
    return s;
}

TEST(ScriptToml, DecompileThenCompileReproducesEveryByte) {
    expectRoundTrip(Demo::DemoScript{});
    expectRoundTrip(everyField());
}

TEST(ScriptToml, RandomBitPatternsRoundTrip) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        Demo::DemoScript s;
        s.timeOffset = fromBits(rng());
        for (int i = 0; i < 4; ++i) {
            std::string text;
            for (uint32_t n = rng() % 40; n > 0; --n) text += static_cast<char>(rng());
            s.effects.push_back({static_cast<int32_t>(rng() % 70) - 1, text});
        }
        for (int i = 0; i < 3; ++i) {
            Demo::TimelineEvent e;
            e.start = fromBits(rng()), e.duration = fromBits(rng());
            e.layer = static_cast<int32_t>(rng()), e.effectIndex = static_cast<int32_t>(rng() % 6);
            for (float& p : e.params) p = rng() % 3 ? 0.0f : fromBits(rng());
            s.events.push_back(e);
        }
        Demo::ParamAnimator a;
        uint8_t* raw = reinterpret_cast<uint8_t*>(&a);
        for (size_t i = 0; i < sizeof a; ++i) raw[i] = static_cast<uint8_t>(rng());
        a.eventIndex = static_cast<int32_t>(rng() % 4);
        s.animators.push_back(a);
        expectRoundTrip(s);
    }
}

// A layer the player never draws decompiles as its bits with a note, and compiles back only
// in that form.
TEST(ScriptToml, LayersOutsideTheDrawnOnesAreWrittenAsBits) {
    const struct {
        int32_t layer;
        const char* written;
    } cases[] = {{0, "layer = 0\n"}, {15, "layer = 15\n"},
                 {16, "layer = \"0x00000010\"  # 16: outside 0 to 15, never drawn\n"},
                 {-1, "layer = \"0xFFFFFFFF\"  # -1: outside 0 to 15, never drawn\n"}};
    for (const auto& c : cases) {
        Demo::DemoScript s;
        s.effects = {{37, ""}};
        Demo::TimelineEvent e;
        e.layer = c.layer;
        s.events = {e};
        const std::string text = lamina::scriptToToml(s);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        expectRoundTrip(s);
    }
}

TEST(ScriptToml, NamesEffectsTypesAndParameters) {
    std::string text = lamina::scriptToToml(everyField());
    for (const char* part : {"name = \"fade-0\"", "type = \"fade\"", "effect = \"fade-0\"", "alpha = 1.0",
                             "length = 5.0", "colour = [0.1, 0.0, 0.0]", "param = \"alpha\"",
                             "param = \"colour[1]\"", "type = 17", "type = 15", "type = \"clear-colour\"", "effect = 99", "param = 100",
                             "\"Sound file= x.ogg\"", "text_hex = \"00ffe920"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(ScriptToml, CompileErrorsNameFileLineAndKey) {
    const std::string head = "[[effect]]\nname = \"f\"\ntype = \"fade\"\n";  // lines 1-3
    const std::string event = "[[event]]\neffect = \"f\"\nstart = 0\nduration = 1\nlayer = 0\n";  // 4-8
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {head + event + "depth = 1.0\n", "show.toml:9: key 'depth'"},
        {head + event + "colour = [1, 2]\n", "show.toml:9: key 'colour'"},
        {head + event + "params = \"x\"\n", "show.toml:9: key 'params'"},
        {head + "[[event]]\neffect = \"g\"\n", "show.toml:5: key 'effect'"},
        {head + "[[event]]\neffect = \"f\"\nstart = 0\nduration = 1\n", "show.toml:4: key 'layer': missing"},
        {"[[effect]]\nname = \"f\"\ntype = \"no-such-type\"\n", "show.toml:3: key 'type'"},
        {head + head, "show.toml:5: key 'name'"},
        {head + event + "[[animator]]\nevent = 0\nparam = \"colour[3]\"\n", "show.toml:11: key 'param'"},
        {head + event + "[[animator]]\nevent = 0\nparam = 1\nsine = { mode = 256 }\n",
         "show.toml:12: key 'mode'"},
        {head + event + "[[animator]]\nevent = 0\nparam = 1\nsync = { chanel = 3 }\n",
         "show.toml:12: key 'chanel'"},
        {"version = 4\n", "show.toml:1: key 'version'"},
        {"time_offset = \"soon\"\n", "show.toml:1: key 'time_offset'"},
        {"time_offset = = 1\n", "show.toml:1:"},
        {"tempo = 0\n", "show.toml:1: key 'tempo'"},
        {"tempo = \"fast\"\n", "show.toml:1: key 'tempo'"},
        {"[[marker]]\nname = \"drop\"\n", "show.toml:1: key 'time': missing"},
        {"[[marker]]\ntime = 1.5\n", "show.toml:1: key 'name': missing"},
        {"[[marker]]\nname = 3\ntime = 1.5\n", "show.toml:2: key 'name': expected a string"},
        {"[[marker]]\nname = \"drop\"\ntime = \"late\"\n", "show.toml:3: key 'time'"},
        {"[[marker]]\nname = \"drop\"\ntime = 1\nlayer = 2\n", "show.toml:4: key 'layer': unknown key"},
        {"marker = 1\n", "show.toml:1: key 'marker'"},
        {head + "[[event]]\neffect = \"f\"\nstart = 0\nduration = 1\nlayer = 16\n",
         "show.toml:8: key 'layer': must be from 0 to 15"},
        {head + "[[event]]\neffect = \"f\"\nstart = 0\nduration = 1\nlayer = 300\n",
         "show.toml:8: key 'layer': must be from 0 to 15"},
        {head + "[[event]]\neffect = \"f\"\nstart = 0\nduration = 1\nlayer = -1\n",
         "show.toml:8: key 'layer': must be from 0 to 15"},
        {head + "[[event]]\neffect = \"f\"\nstart = 0\nduration = 1\nlayer = \"top\"\n",
         "show.toml:8: key 'layer': expected a layer from 0 to 15"},
    };
    for (const auto& c : cases) {
        Demo::DemoScript script;
        std::string error;
        EXPECT_FALSE(lamina::scriptFromToml(c.text, "show.toml", script, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error << "\n" << c.text;
    }
}

// A shader's Uniform= lines name its events' parameters, in the order written: events set
// them by name, animators drive them by name and element, and decompile writes them back.
TEST(ScriptToml, ShaderUniformsAreNamedEventParameters) {
    const std::string text =
        "[[effect]]\nname = \"glow\"\ntype = \"shader\"\n"
        "text = [\"Fragment=data/glow.frag\", \"Uniform=tint:vec3\", \"Uniform=speed:float\"]\n"
        "[[event]]\nname = \"g\"\neffect = \"glow\"\nstart = 0\nduration = 4\nlayer = 2\n"
        "tint = [1.0, 0.2, 0.1]\nspeed = 3.5\n"
        "[[animator]]\nevent = \"g\"\nparam = \"tint[2]\"\nscale = 1.0\n"
        "[[animator]]\nevent = \"g\"\nparam = \"speed\"\nscale = 1.0\n";
    Demo::DemoScript script;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml(text, "show.toml", script, error)) << error;
    ASSERT_EQ(script.effects[0].typeId, Demo::findEffectTypeByName("shader")->id);
    const float* p = script.events[0].params;
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 0.2f);
    EXPECT_EQ(p[2], 0.1f);
    EXPECT_EQ(p[3], 3.5f);
    EXPECT_EQ(script.animators[0].paramIndex, 2);
    EXPECT_EQ(script.animators[1].paramIndex, 3);

    const std::string back = lamina::scriptToToml(script);
    for (const char* part : {"tint = [1.0, 0.2, 0.1]", "speed = 3.5", "param = \"tint[2]\"", "param = \"speed\"",
                             "type = \"shader\""})
        EXPECT_NE(back.find(part), std::string::npos) << part << "\n" << back;
    expectRoundTrip(script);

    // A text the compiler would refuse decompiles by type number with raw parameters.
    Demo::DemoScript refused = script;
    refused.effects[0].text = "Uniform=tint:colour\r\n";
    const std::string raw = lamina::scriptToToml(refused);
    EXPECT_NE(raw.find("type = " + std::to_string(script.effects[0].typeId)), std::string::npos) << raw;
    expectRoundTrip(refused);
}

TEST(ScriptToml, ShaderTextsAreCheckedWhereTheyAreWritten) {
    const auto effect = [](const std::string& type, const std::string& lines) {
        return "[[effect]]\nname = \"s\"\ntype = \"" + type + "\"\ntext = [" + lines + "]\n";  // lines 1-4
    };
    const std::string event = "[[event]]\neffect = \"s\"\nstart = 0\nduration = 1\nlayer = 0\n";  // 5-9
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {effect("shader", "\"Fragment=a\", \"Uniform=u:float\", \"Uniform=u:vec2\""),
         "show.toml:4: key 'text': line 3: Uniform=u:vec2: the uniform \"u\" is declared twice"},
        {effect("shader", "\"Fragment=a\", \"Uniform=u:mat4\""), "show.toml:4: key 'text': line 2: Uniform=u:mat4"},
        {effect("shader", "\"Fragment=a\", \"Uniform=big:vec4\"" + [] {
             std::string more;
             for (int i = 0; i < 25; ++i) more += ", \"Uniform=v" + std::to_string(i) + ":vec4\"";
             return more;
         }()),
         "show.toml:4: key 'text': line 27: Uniform=v24:vec4: the uniforms need more than the event's 100"},
        {effect("shader", "\"Uniform=u:float\""), "show.toml:4: key 'text': no Fragment= file"},
        {effect("bind-shader", "\"Fragment=a\""), "show.toml:4: key 'text': no Vertex= file"},
        {effect("shader", "\"Fragment=a\", \"Uniform=u:float\"") + event + "v = 1.0\n",
         "show.toml:10: key 'v': not a parameter of this event's effect (known: u)"},
        {effect("shader", "\"Fragment=a\"") + event + "u = 1.0\n",
         "show.toml:10: key 'u': not a parameter of this event's effect (it has no named parameters"},
        {effect("shader", "\"Fragment=a\", \"Uniform=tint:vec3\"") + event +
             "[[animator]]\nevent = 0\nparam = \"tint[3]\"\n",
         "show.toml:12: key 'param': \"tint\" has 3 elements"},
        // A misspelt parameter or type is refused with what there is to choose from.
        {effect("shader", "\"Fragment=a\", \"Uniform=tint:vec3\", \"Uniform=glow:float\"") + event +
             "[[animator]]\nevent = 0\nparam = \"tnt[0]\"\n",
         "show.toml:12: key 'param': the target event's effect has no parameter \"tnt\" (known: tint, glow)"},
        {effect("shader", "\"Fragment=a\"") + event + "[[animator]]\nevent = 0\nparam = \"u\"\n",
         "show.toml:12: key 'param': the target event's effect has no parameter \"u\" (it has no named "
         "parameters; give a raw index)"},
        {effect("shadr", "\"Fragment=a\""),
         "show.toml:3: key 'type': unknown effect type \"shadr\" (use a name or a numeric type id; lamina "
         "script types lists them)"},
    };
    for (const auto& c : cases) {
        Demo::DemoScript script;
        std::string error;
        EXPECT_FALSE(lamina::scriptFromToml(c.text, "show.toml", script, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error << "\n" << c.text;
    }
}

// The keys of an effect's text are those its type's init reads: a misspelt or doubled key, a
// line that is no KEY=VALUE, or a key the effect asks for left out are refused at the line
// they are on, with the keys the type reads.
TEST(ScriptToml, TextKeysAreThoseTheTypeReads) {
    const auto effect = [](const std::string& type, const std::string& lines) {
        return "[[effect]]\nname = \"s\"\ntype = \"" + type + "\"\ntext = [" + lines + "]\n";  // lines 1-4
    };
    const std::string meshKeys =
        "(mesh reads MeshFile, Texture0, Texture1, Texture2, VertexProgram, FragmentProgram)";
    const std::string rest = "\"Texture0=\", \"Texture1=\", \"Texture2=\", \"VertexProgram=\", \"FragmentProgram=\"";
    const struct {
        std::string text;
        std::string expected;  // empty: it compiles
    } cases[] = {
        {effect("mesh", "\"MeshFile=data/a.ebr\", " + rest), ""},
        {effect("mesh", "\" MeshFile =data/a.ebr\", " + rest), ""},  // findParam finds it too
        {effect("mesh", "\"Meshfile=data/a.ebr\", " + rest),
         "show.toml:4: key 'text': line 1: Meshfile=data/a.ebr: unknown key \"Meshfile\" " + meshKeys},
        {"[[effect]]\nname = \"s\"\ntype = \"mesh\"\ntext = [\n  \"MeshFile=data/a.ebr\",\n  \"Texture0=\",\n"
         "  \"Textur1=\",\n]\n",
         "show.toml:7: key 'text': line 3: Textur1=: unknown key \"Textur1\" " + meshKeys},
        {effect("mesh", "\"MeshFile=data/a.ebr\", \"Texture0=\", \"Texture1=\", \"VertexProgram=\", \"FragmentProgram=\""),
         "show.toml:4: key 'text': no Texture2= line " + meshKeys.substr(0, meshKeys.size() - 1) +
             "; give an empty value for none)"},
        {effect("mesh", "\"MeshFile=data/a.ebr\", \"MeshFile=data/b.ebr\", " + rest),
         "show.toml:4: key 'text': line 2: MeshFile=data/b.ebr: MeshFile is given twice"},
        {effect("bind-textures", "\"Texture0=data/Texture1.png\", \"Texture1=\", \"Texture2=\""),
         "show.toml:4: key 'text': line 1: \"Texture1\" in a value comes before its own line, and the player "
         "would read Texture1 from there"},
        {effect("bind-textures", "\"Texture0=\", \"Texture1=\", \"Texture2=data/Texture0.png\""), ""},
        {effect("textured-rectangle", "\"Texture data/a.png\""),
         "show.toml:4: key 'text': line 1: Texture data/a.png: expected KEY=VALUE (textured-rectangle reads Texture)"},
        {effect("sound-file", "\"Soundfile=data/a.ogg\""),
         "show.toml:4: key 'text': line 1: Soundfile=data/a.ogg: unknown key \"Soundfile\" (sound-file reads Sound file)"},
        {"[[effect]]\nname = \"s\"\ntype = \"midi-file\"\ntext = \"MIDI File=a.mid\\r\\n\\r\\nMIDI file=b.mid\"\n",
         "show.toml:4: key 'text': line 3: MIDI file=b.mid: unknown key \"MIDI file\" (midi-file reads MIDI File)"},
        {effect("shader", "\"Fragment=a\", \"Channel0=spectrum\", \"Channel3=\", \"Target=t\", \"Size=64x64\", "
                          "\"Uniform=u:float\", \"Uniform=v:vec2\", \"Blend=add\""),
         ""},
        {effect("shader", "\"Fragment=a\", \"Channel4=spectrum\""),
         "show.toml:4: key 'text': line 2: Channel4=spectrum: unknown key \"Channel4\" (shader reads Fragment, "
         "Common, Channel0, Channel1, Channel2, Channel3, Filter0, Filter1, Filter2, Filter3, Wrap0, Wrap1, Wrap2, "
         "Wrap3, Flip0, Flip1, Flip2, Flip3, Target, Size, Uniform, Blend, Format, Cube)"},
        {effect("bind-shader", "\"Vertex=a\", \"Fragment=b\", \"Channel1=sync\", \"Uniform=u:vec3\""), ""},
        {effect("bind-shader", "\"Vertex=a\", \"Fragment=b\", \"Blend=add\""),
         "show.toml:4: key 'text': line 3: Blend=add: unknown key \"Blend\" (bind-shader reads Vertex, Fragment, "
         "Channel0, Channel1, Channel2, Channel3, Filter0, Filter1, Filter2, Filter3, Wrap0, Wrap1, Wrap2, Wrap3, "
         "Flip0, Flip1, Flip2, Flip3, Uniform)"},
        {effect("sync-tracks", "\"Track=a\", \"Track=b\", \"Rows Per Beat=4\", \"Tempo=120\", \"Channel=2000\""), ""},
        // A type that reads no text takes any; a type given by number takes its text as it is.
        {effect("pulse", "\"Unused=1\""), ""},
        {"[[effect]]\nname = \"s\"\ntype = 40\ntext = [\"Meshfile=a.ebr\"]\n", ""},
    };
    for (const auto& c : cases) {
        Demo::DemoScript script;
        std::string error;
        const bool compiled = lamina::scriptFromToml(c.text, "show.toml", script, error);
        if (c.expected.empty()) {
            EXPECT_TRUE(compiled) << error << "\n" << c.text;
        } else {
            EXPECT_FALSE(compiled) << c.text;
            EXPECT_EQ(error, c.expected) << c.text;
        }
    }
    // A demo file with such a text decompiles with the type's number, and compiles back.
    Demo::DemoScript misspelt;
    misspelt.effects = {{40, "Meshfile=a.ebr\r\n"}};
    EXPECT_NE(lamina::scriptToToml(misspelt).find("type = 40\n"), std::string::npos);
    expectRoundTrip(misspelt);
}

// Characters outside ASCII where TOML allows none are refused with their line before the TOML
// library classifies them (it has undefined behaviour for some of them, U+2C60, U+00E9 and
// U+FD7F among them), also where a malformed value makes a quote no string; in strings and
// comments they compile as before.
TEST(ScriptToml, CharactersOutsideAsciiOnlyInStringsAndComments) {
    const std::string head = "[[effect]]\nname = \"f\"\ntype = \"fade\"\n";  // lines 1-3
    const struct {
        std::string text;
        const char* expected;
    } refused[] = {
        {"\xE2\xB1\xA0", "show.toml:1: a character outside ASCII outside a string"},
        {head + "\xC3\xA9 = 1\n", "show.toml:4: a character outside ASCII outside a string"},
        {head + "text = [\"a\"]\xC2\xA7\n", "show.toml:4: a character outside ASCII outside"},
        {head + "text = \"\\\xC3\xA9\"\n", "show.toml:4: a character outside ASCII after a backslash"},
        {head + "text = \"\"\"\\\xE2\xB1\xA0\"\"\"\n", "show.toml:4: a character outside ASCII after"},
        {head + "text = \"\"\"a\\  \n\n  \xC2\xA7\"\"\"\n",
         "show.toml:6: a character outside ASCII first after a line-ending backslash"},
        // A quote inside a malformed bare value starts no string for the parser (found by the
        // fuzzer: U+FD7F where the parser looks for the value's end).
        {head + "time_offset =--=---'\"\xEF\xB5\xBF = 1\n", "show.toml:4: "},
        {head + "time_offset = 1'\xC3\xA9\n", "show.toml:4: "},
    };
    for (const auto& c : refused) {
        Demo::DemoScript script;
        std::string error;
        EXPECT_FALSE(lamina::scriptFromToml(c.text, "show.toml", script, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error << "\n" << c.text;
    }

    const struct {
        std::string text;
        std::string effectText;
    } accepted[] = {
        {"\xEF\xBB\xBF# caf\xC3\xA9 \xE2\xB1\xA0\n" + head + "text = [\"caf\xC3\xA9\"]\n",
         "caf\xC3\xA9\r\n"},
        {head + "text = 'caf\xC3\xA9 \\'  # \xC2\xA7\n", "caf\xC3\xA9 \\"},
        {head + "text = \"\"\"\\\n  b\xC2\xA7\\\"\"\"\"\"\n", "b\xC2\xA7\"\""},
        {head + "text = \'\'\'\n\xC3\xA9\'\'\'\'\n", "\xC3\xA9\'"},
    };
    for (const auto& c : accepted) {
        Demo::DemoScript script;
        std::string error;
        ASSERT_TRUE(lamina::scriptFromToml(c.text, "show.toml", script, error)) << error << "\n" << c.text;
        ASSERT_EQ(script.effects.size(), 1u) << c.text;
        EXPECT_EQ(script.effects[0].text, c.effectText) << c.text;
    }
}

// The tempo is for the authoring tools: accepted, and the demo file is the same without it.
TEST(ScriptToml, TempoIsAcceptedAndNotStored) {
    const std::string body = "[[effect]]\nname = \"f\"\ntype = \"fade\"\n";
    Demo::DemoScript with, without;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml("tempo = 132\n" + body, "show.toml", with, error)) << error;
    ASSERT_TRUE(lamina::scriptFromToml(body, "show.toml", without, error)) << error;
    EXPECT_EQ(Demo::writeDemoFile(with), Demo::writeDemoFile(without));
}

// Markers are the authoring tools' too: the demo file is the same without them.
TEST(ScriptToml, MarkersAreAcceptedAndNotStored) {
    const std::string body = "[[effect]]\nname = \"f\"\ntype = \"fade\"\n";
    Demo::DemoScript with, without;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml(body + "[[marker]]\nname = \"drop\"\ntime = 95.5\n[[marker]]\nname = \"\"\ntime = 0\n",
                                       "show.toml", with, error))
        << error;
    ASSERT_TRUE(lamina::scriptFromToml(body, "show.toml", without, error)) << error;
    EXPECT_EQ(Demo::writeDemoFile(with), Demo::writeDemoFile(without));
}

// Track names of sync-tracks effects become channels from 1024 on; the show's tempo goes into a
// sync-tracks text that has none.
TEST(ScriptToml, AnimatorsNameSyncTracks) {
    const std::string show = R"(tempo = 132
[[effect]]
name = "tracks"
type = "sync-tracks"
text = ["Track=camera:zoom", "Track=camera:spin"]
[[effect]]
name = "more"
type = "sync-tracks"
text = ["Track=fade", "Channel=1100", "Tempo=90"]
[[effect]]
name = "f"
type = "fade"
[[event]]
effect = "f"
start = 0
duration = 1
layer = 0
[[animator]]
event = 0
param = "alpha"
sync = "track:camera:spin"
[[animator]]
event = 0
param = "alpha"
sync = { mode = 2, channel = "track:fade", scale = 0.5 }
)";
    Demo::DemoScript script;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml(show, "show.toml", script, error)) << error;
    EXPECT_EQ(script.effects[0].typeId, 68);
    EXPECT_EQ(script.effects[0].text, "Track=camera:zoom\r\nTrack=camera:spin\r\nTempo=132\r\n");
    EXPECT_EQ(script.effects[1].text, "Track=fade\r\nChannel=1100\r\nTempo=90\r\n");
    ASSERT_EQ(script.animators.size(), 2u);
    EXPECT_EQ(script.animators[0].syncMode, 1);
    EXPECT_EQ(script.animators[0].syncChannel, 1025);
    EXPECT_EQ(script.animators[0].syncScale, 1.0f);
    EXPECT_EQ(script.animators[1].syncMode, 2);
    EXPECT_EQ(script.animators[1].syncChannel, 1100);
    EXPECT_EQ(script.animators[1].syncScale, 0.5f);
    // By its type id the text is taken as it stands, tempo or not.
    Demo::DemoScript raw;
    ASSERT_TRUE(lamina::scriptFromToml("tempo = 132\n[[effect]]\nname = \"t\"\ntype = 68\ntext = [\"Track=a\"]\n",
                                       "show.toml", raw, error)) << error;
    EXPECT_EQ(raw.effects[0].text, "Track=a\r\n");
    // What it decompiles to compiles to the same bytes.
    Demo::DemoScript again;
    ASSERT_TRUE(lamina::scriptFromToml(lamina::scriptToToml(script), "again.toml", again, error)) << error;
    EXPECT_EQ(Demo::writeDemoFile(again), Demo::writeDemoFile(script));

    const std::string tracks = "[[effect]]\nname = \"t\"\ntype = \"sync-tracks\"\n";  // lines 1-3
    const std::string animator = "[[effect]]\nname = \"f\"\ntype = \"fade\"\n[[event]]\neffect = \"f\"\n"
                                 "start = 0\nduration = 1\nlayer = 0\n[[animator]]\nevent = 0\nparam = 1\n";
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {tracks + "text = [\"Track=a\"]\n", "show.toml:4: key 'text': a sync-tracks effect needs a Tempo"},
        {"tempo = 120\n" + tracks + "text = [\"Track=a\", \"Track=a\"]\n", "show.toml:5: key 'text': two tracks"},
        {"tempo = 120\n" + tracks + "text = [\"Track=a\", \"Rows Per Beat=0\"]\n", "show.toml:5: key 'text': Rows Per Beat"},
        {"tempo = 120\n" + tracks + "text = [\"Track=a\", \"Channel=900\"]\n", "show.toml:5: key 'text': Channel"},
        {"tempo = 120\n" + tracks + "text = [\"Track=a\"]\n" + tracks + "text = [\"Track=b\"]\n",
         "show.toml:9: key 'text': its channels 1024..1024 overlap"},
        {"tempo = 120\n" + tracks + "text = [\"Track=a\"]\n" + animator + "sync = \"track:b\"\n",
         "show.toml:17: key 'channel': no sync-tracks effect has a track \"b\""},
        {animator + "sync = \"camera\"\n", "show.toml:12: key 'channel': expected an index or \"track:NAME\""},
    };
    for (const auto& c : cases) {
        Demo::DemoScript bad;
        EXPECT_FALSE(lamina::scriptFromToml(c.text, "show.toml", bad, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error << "\n" << c.text;
    }
}

TEST(ScriptToml, NothingIsIdZeroAndTheOtherPlainIdsAreNumbers) {
    Demo::DemoScript script;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml("[[effect]]\nname = \"n\"\ntype = \"nothing\"\n", "show.toml", script, error))
        << error;
    ASSERT_EQ(script.effects.size(), 1u);
    EXPECT_EQ(script.effects[0].typeId, 0);

    Demo::DemoScript plain;
    for (int32_t id : {0, 17, 18, 34, 35, 36, 39, 41, 47, 50, 55}) plain.effects.push_back({id, ""});
    const std::string text = lamina::scriptToToml(plain);
    EXPECT_NE(text.find("name = \"nothing-0\"\ntype = \"nothing\"\n"), std::string::npos) << text;
    for (size_t i = 1; i < plain.effects.size(); ++i) {
        const std::string entry = "name = \"effect-" + std::to_string(i) + "\"\ntype = " +
                                  std::to_string(plain.effects[i].typeId) + "\n";
        EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
    }
    expectRoundTrip(plain);
}

// The names the text form uses are those of the registered tables: every type but the plain
// ones has its own name, and each type's parameter names are distinct, inside the event's
// parameters and never overlapping.
TEST(EffectTypeTables, NamesAreUniqueAndParametersStayInsideTheEvent) {
    Demo::registerAllEffectTypes();
    std::set<std::string> types;
    int registered = 0;
    for (int32_t id = 0; id <= Demo::lastEffectTypeId; ++id) {
        const Demo::EffectType* type = Demo::findEffectType(id);
        if (!type) {
            EXPECT_EQ(id, 61) << "every id but 61 has a class";
            continue;
        }
        ++registered;
        ASSERT_NE(type->name, nullptr) << id;
        EXPECT_EQ(type->id, id);
        if (std::string(type->name) == "nothing") {
            EXPECT_EQ(type->params.size(), 0u) << id;
            continue;
        }
        EXPECT_TRUE(types.insert(type->name).second) << "type names are unique: " << type->name;
        EXPECT_EQ(Demo::findEffectTypeByName(type->name), type) << type->name;
        bool used[Demo::eventParamCount] = {};
        std::set<std::string> names;
        for (const Demo::EffectParam& p : type->params) {
            EXPECT_TRUE(names.insert(p.name).second) << type->name << "." << p.name;
            ASSERT_GE(p.first, 0);
            ASSERT_GE(p.count, 1);
            ASSERT_LE(p.first + p.count, Demo::eventParamCount);
            for (int i = p.first; i < p.first + p.count; ++i) {
                EXPECT_FALSE(used[i]) << type->name << " parameter " << i << " named twice";
                used[i] = true;
            }
        }
    }
    EXPECT_EQ(registered, Demo::lastEffectTypeId);
    EXPECT_EQ(Demo::findEffectTypeByName("nothing"), Demo::findEffectType(0));
    EXPECT_EQ(Demo::findEffectTypeByName("no-such-type"), nullptr);
}

}  // namespace

// The key lists lamina(1) prints are the ones the compiler takes: each listed key of each
// table is not refused as unknown, and a key the lists lack is, naming its table.
TEST(ScriptToml, TheManualsKeyListsAreTheKeysTheCompilerTakes) {
    const std::string effect = "[[effect]]\nname = \"e\"\ntype = \"fade\"\n";
    const std::string event = "[[event]]\neffect = \"e\"\nstart = 0.0\nduration = 1.0\nlayer = 1\n";
    const std::string animator = "[[animator]]\nevent = 0\nparam = \"alpha\"\n";
    // The script with `line` added to the table of that name.
    auto withLine = [&](const std::string& table, const std::string& line) {
        if (table == "the top level") return line + "\n" + effect + event + animator;
        if (table == "[[effect]]") return effect + line + "\n" + event + animator;
        if (table == "[[event]]") return effect + event + line + "\n" + animator;
        if (table == "[[animator]]") return effect + event + animator + line + "\n";
        if (table == "[[marker]]") return effect + event + animator + "[[marker]]\n" + line + "\n";
        return effect + event + animator + table + " = { " + line + " }\n";  // a component
    };
    int checked = 0;
    for (size_t t = 0; t < lamina::scriptTableCount; ++t) {
        const lamina::ScriptTable& table = lamina::scriptTables[t];
        for (size_t k = 0; k < table.count; ++k) {
            const std::string key = table.keys[k].key;
            const std::string text = withLine(table.name, key + " = 1");
            if (text.find("\n" + key + " = ", 0) != text.rfind("\n" + key + " = ")) continue;  // already there
            Demo::DemoScript script;
            std::string error;
            lamina::scriptFromToml(text, "show.toml", script, error);
            EXPECT_EQ(error.find("unknown key"), std::string::npos) << table.name << " " << key << ": " << error;
            EXPECT_EQ(error.find("not a parameter"), std::string::npos) << table.name << " " << key << ": " << error;
            ++checked;
        }
        Demo::DemoScript script;
        std::string error;
        EXPECT_FALSE(lamina::scriptFromToml(withLine(table.name, "nonsense_key = 1"), "show.toml", script, error));
        // An event's other keys are its effect's parameters, so the error names those.
        const std::string refusal = std::string(table.name) == "[[event]]"
                                        ? "'nonsense_key': not a parameter of this event's effect"
                                        : "'nonsense_key': unknown key in " + std::string(table.name);
        EXPECT_NE(error.find(refusal), std::string::npos) << table.name << ": " << error;
    }
    EXPECT_GT(checked, 30);
}
