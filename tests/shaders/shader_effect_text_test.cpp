#include "shaders/shader_effect_text.h"

#include <gtest/gtest.h>

#include <string>

using Demo::ChannelKind;
using Demo::PassBlend;
using Demo::ShaderEffectKind;

TEST(ShaderEffectText, APassReadsItsFilesChannelsTargetBlendAndUniformsInOrder) {
    const Demo::ShaderEffectText t = Demo::readShaderEffectText(
        "Fragment=data/shaders/glow.frag\r\nCommon=data/shaders/common.glsl\r\nChannel0=spectrum\r\nChannel1=sync\r\n"
        "Channel2=buffer:trail\r\nChannel3=data/logo.png\r\nTarget=glow\r\nSize=320\xC3\x97"
        "200\r\nBlend=add\r\nUniform=speed:float\r\nUniform=tint:vec3\r\nUniform=centre:vec2\r\n",
        ShaderEffectKind::Pass);
    ASSERT_TRUE(t.ok()) << t.problems.front();
    EXPECT_EQ(t.fragmentPath, "data/shaders/glow.frag");
    EXPECT_EQ(t.commonPath, "data/shaders/common.glsl");
    EXPECT_EQ(t.channels[0].kind, ChannelKind::Spectrum);
    EXPECT_EQ(t.channels[1].kind, ChannelKind::Sync);
    EXPECT_EQ(t.channels[2].kind, ChannelKind::Buffer);
    EXPECT_EQ(t.channels[2].name, "trail");
    EXPECT_EQ(t.channels[3].kind, ChannelKind::Picture);
    EXPECT_EQ(t.channels[3].name, "data/logo.png");
    EXPECT_EQ(t.target, "glow");
    EXPECT_EQ(t.targetWidth, 320);
    EXPECT_EQ(t.targetHeight, 200);
    EXPECT_EQ(t.blend, PassBlend::Add);
    ASSERT_EQ(t.uniforms.size(), 3u);
    const struct { const char* name; int components, first; } expected[] = {
        {"speed", 1, 0}, {"tint", 3, 1}, {"centre", 2, 4}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.uniforms[i].name, expected[i].name);
        EXPECT_EQ(t.uniforms[i].components, expected[i].components);
        EXPECT_EQ(t.uniforms[i].first, expected[i].first);
    }
    EXPECT_FALSE(t.readsSelf());
}

TEST(ShaderEffectText, DefaultsAndTheBindKind) {
    const Demo::ShaderEffectText pass =
        Demo::readShaderEffectText("Fragment=a.frag\nChannel0=\nChannel1=self\n", ShaderEffectKind::Pass);
    ASSERT_TRUE(pass.ok()) << pass.problems.front();
    EXPECT_EQ(pass.blend, PassBlend::Off);
    EXPECT_EQ(pass.channels[0].kind, ChannelKind::None);
    EXPECT_TRUE(pass.readsSelf());
    EXPECT_TRUE(pass.target.empty());
    EXPECT_EQ(pass.targetWidth, 0);

    const Demo::ShaderEffectText bind = Demo::readShaderEffectText(
        "Vertex=m.vert\r\nFragment=m.frag\r\nUniform=shine:float\r\n", ShaderEffectKind::Bind);
    ASSERT_TRUE(bind.ok()) << bind.problems.front();
    EXPECT_EQ(bind.vertexPath, "m.vert");
    EXPECT_EQ(bind.uniforms.size(), 1u);
}

// Each text is refused, and the problem names what is wrong.
TEST(ShaderEffectText, RefusesWhatCannotWork) {
    std::string fortyVec3;
    for (int i = 0; i < 34; ++i) fortyVec3 += "Uniform=u" + std::to_string(i) + ":vec3\n";
    const struct { ShaderEffectKind kind; std::string text; const char* says; } cases[] = {
        {ShaderEffectKind::Pass, "Channel0=spectrum\n", "no Fragment="},
        {ShaderEffectKind::Pass, "Fragment=a\nUniform=tint:colour\n", "expected NAME:float"},
        {ShaderEffectKind::Pass, "Fragment=a\nUniform=tint\n", "expected NAME:float"},
        {ShaderEffectKind::Pass, "Fragment=a\nUniform=tint:vec3\nUniform=tint:float\n", "declared twice"},
        {ShaderEffectKind::Pass, "Fragment=a\nUniform=gl_Thing:float\n", "not a name"},
        {ShaderEffectKind::Pass, "Fragment=a\nUniform=2fast:float\n", "not a name"},
        {ShaderEffectKind::Pass, "Fragment=a\n" + fortyVec3, "more than the event's 100"},
        {ShaderEffectKind::Pass, "Fragment=a\nBlend=multiply\n", "off, alpha or add"},
        {ShaderEffectKind::Pass, "Fragment=a\nTarget=t\nSize=0x10\n", "WIDTH"},
        {ShaderEffectKind::Pass, "Fragment=a\nTarget=t\nSize=5000x10\n", "WIDTH"},
        {ShaderEffectKind::Pass, "Fragment=a\nSize=64x64\n", "size of a Target"},
        {ShaderEffectKind::Pass, "Fragment=a\nChannel0=buffer:\n", "needs a name"},
        {ShaderEffectKind::Pass, "Fragment=a\nChannel1=spectrun\n", "Channel1=spectrun: \"spectrun\" is not a kind of channel"},
        {ShaderEffectKind::Pass, "Fragment=a\nChannel0=bufer:trail\n", "\"bufer:\" is not a kind of channel"},
        {ShaderEffectKind::Bind, "Vertex=v\nFragment=a\nChannel3=Sync\n", "Channel3=Sync: \"Sync\" is not a kind"},
        {ShaderEffectKind::Pass, "Fragment=a\nCommon=\n", "expected the path"},
        {ShaderEffectKind::Bind, "Vertex=v\nFragment=a\nCommon=c.glsl\n", "not a key"},
        {ShaderEffectKind::Pass, "Fragment=a\nChannel4=sync\n", "not a key"},
        {ShaderEffectKind::Pass, "Fragment=a\nVertex=v\n", "not a key"},
        {ShaderEffectKind::Pass, "Fragment=a\nFragment=b\n", "given twice"},
        {ShaderEffectKind::Pass, "Fragment=a\nbroken line\n", "KEY=VALUE"},
        {ShaderEffectKind::Bind, "Fragment=a\n", "no Vertex="},
        {ShaderEffectKind::Bind, "Vertex=v\nFragment=a\nTarget=t\n", "not a key"},
        {ShaderEffectKind::Bind, "Vertex=v\nFragment=a\nChannel0=self\n", "only a full-screen pass"},
        {ShaderEffectKind::Pass, "Fragment=a\nFilter0=trilinear\n", "nearest, linear or mipmap"},
        {ShaderEffectKind::Pass, "Fragment=a\nWrap1=mirror\n", "clamp or repeat"},
        {ShaderEffectKind::Pass, "Fragment=a\nChannel2=x.png\nFlip2=true\n", "yes or no"},
        {ShaderEffectKind::Pass, "Fragment=a\nChannel0=spectrum\nFlip0=no\n", "Channel0 is not a picture"},
        {ShaderEffectKind::Pass, "Fragment=a\nWrap4=clamp\n", "not a key"},
        {ShaderEffectKind::Pass, "Fragment=a\nFormat=double\n", "float or half"},
        {ShaderEffectKind::Bind, "Vertex=v\nFragment=a\nFormat=half\n", "not a key"},
    };
    for (const auto& c : cases) {
        const Demo::ShaderEffectText t = Demo::readShaderEffectText(c.text.c_str(), c.kind);
        ASSERT_FALSE(t.ok()) << c.text;
        EXPECT_NE(t.problems.front().find(c.says), std::string::npos) << c.text << " gave " << t.problems.front();
    }
}

// Each channel's sampling: the defaults of its kind, as Shadertoy sets them, then what its
// Filter, Wrap and Flip lines say (before or after its Channel line).
TEST(ShaderEffectText, ChannelSamplingIsItsKindsDefaultsThenItsKeys) {
    using Demo::ChannelFilter;
    using Demo::ChannelWrap;
    const struct {
        const char* lines;
        ChannelFilter filter;
        ChannelWrap wrap;
        bool upright;
    } cases[] = {
        {"Channel0=a.png\n", ChannelFilter::Mipmap, ChannelWrap::Repeat, true},
        {"Channel0=buffer:b\n", ChannelFilter::Linear, ChannelWrap::Clamp, true},
        {"Channel0=self\n", ChannelFilter::Linear, ChannelWrap::Clamp, true},
        {"Channel0=spectrum\n", ChannelFilter::Linear, ChannelWrap::Clamp, true},
        {"Channel0=sync\n", ChannelFilter::Nearest, ChannelWrap::Clamp, true},
        {"Channel0=a.png\nFilter0=nearest\nWrap0=clamp\nFlip0=no\n", ChannelFilter::Nearest, ChannelWrap::Clamp, false},
        {"Filter0=linear\nFlip0=yes\nChannel0=a.png\n", ChannelFilter::Linear, ChannelWrap::Repeat, true},
        {"Channel0=buffer:b\nFilter0=mipmap\nWrap0=repeat\n", ChannelFilter::Mipmap, ChannelWrap::Repeat, true},
    };
    for (const auto& c : cases) {
        const Demo::ShaderEffectText t =
            Demo::readShaderEffectText((std::string("Fragment=a\n") + c.lines).c_str(), ShaderEffectKind::Pass);
        ASSERT_TRUE(t.ok()) << c.lines << t.problems.front();
        const Demo::ChannelSampling s = Demo::channelSampling(t.channels[0]);
        EXPECT_EQ(s.filter, c.filter) << c.lines;
        EXPECT_EQ(s.wrap, c.wrap) << c.lines;
        EXPECT_EQ(s.upright, c.upright) << c.lines;
        EXPECT_EQ(Demo::channelSampling(t.channels[3]).filter, ChannelFilter::Linear) << "an empty channel";
    }
    EXPECT_EQ(Demo::readShaderEffectText("Fragment=a\n", ShaderEffectKind::Pass).format, Demo::BufferFormat::Float);
    EXPECT_EQ(Demo::readShaderEffectText("Fragment=a\nFormat=half\n", ShaderEffectKind::Pass).format,
              Demo::BufferFormat::Half);
}
