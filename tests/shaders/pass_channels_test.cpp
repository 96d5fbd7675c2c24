#include "pass_fixtures.h"

#include "script/timeline.h"
#include "shaders/built_in_pictures.h"
#include "shaders/keyboard_channel.h"

#include <string>

class PassChannels : public passtest::PassTest {};

namespace {

const char* const showChannel0 =
    "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy); }\n";

}  // namespace

// A picture is sampled upright (its top at the top of the screen); one that does not load is
// reported by the loader, once, and reads black.
TEST_F(PassChannels, PicturesAreUprightAndAMissingOneIsBlack) {
    testsupport::writePng("data/bands.png",
                          testsupport::twoBands(8, 8, {255, 0, 0}, {0, 0, 255}));
    testsupport::writeJpeg("data/bands.jpg",
                           testsupport::twoBands(16, 16, {255, 0, 0}, {0, 0, 255}));
    passtest::shader("fx/show.glsl", showChannel0);
    const struct {
        const char* picture;
        double topRed, bottomBlue;
    } cases[] = {{"data/bands.png", 1.0, 1.0}, {"data/bands.jpg", 1.0, 1.0}, {"data/none.png", 0.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        problemLines.clear();
        auto pass = makePass({"Fragment=fx/show.glsl", std::string("Channel0=") + c.picture});
        ASSERT_TRUE(pass->ready());
        render(*pass, {0.5f, 0.02f, 0.0f});
        render(*pass, {0.52f, 0.02f, 0.0f});
        passtest::expectPixel(400, 560, c.topRed, 0.0, 0.0, 3);
        passtest::expectPixel(400, 40, 0.0, 0.0, c.bottomBlue, 3);
        EXPECT_EQ(reported(c.picture), c.topRed > 0.0 ? 0 : 1);
    }
}

// A channel whose picture cannot be used (missing, empty, not a picture, under the wrong
// name) is named once with its channel and the reason, and reads black.
TEST_F(PassChannels, AnUnusableChannelPictureIsNamedWithItsChannelAndWhy) {
    passtest::shader("fx/show.glsl", showChannel0);
    testsupport::writePng("data/real.png", testsupport::twoBands(8, 8, {255, 0, 0}, {0, 0, 255}));
    shadertest::writeShader("", "data/empty.png", "");
    shadertest::writeShader("", "data/text.png", "just some words, no picture\n");
    shadertest::writeShader("", "data/text.jpg", "just some words, no picture\n");
    std::filesystem::copy_file("data/real.png", "data/real.jpg");
    std::filesystem::create_directory("data/folder.png");
    const struct {
        int channel;
        const char* value;
        const char* why;
    } cases[] = {
        {0, "data/x.png", "cannot open (No such file"},
        {2, "data/x.jpg", "cannot open (No such file"},
        {1, "data/empty.png", "empty"},
        {0, "data/text.png", "not a PNG file"},
        {3, "data/text.jpg", "not a JPEG file"},
        {0, "data/real.jpg", "a PNG file under a name the loader reads as JPEG"},
        {0, "data/folder.png", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        problemLines.clear();
        const std::string key = "Channel" + std::to_string(c.channel);
        auto pass = makePass({"Fragment=fx/show.glsl", key + "=" + c.value});
        ASSERT_TRUE(pass->ready());
        render(*pass, {0.5f, 0.02f, 0.0f});
        passtest::expectPixel(400, 300, 0.0, 0.0, 0.0);
        ASSERT_EQ(problemLines.size(), 1u);
        EXPECT_EQ(problemLines[0].rfind(std::string(c.value) + ": " + key + ": " + c.why, 0), 0u)
            << problemLines[0];
    }
}

// The keyboard channel: 256 x 3 bytes by browser key code, held / went down this frame /
// toggled, as fed frame by frame; zero for a key never pressed and before any feed.
TEST_F(PassChannels, KeyboardRowsFollowTheKeysFedEachFrame) {
    passtest::shader("fx/keys.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    int key = p.x < 400.0 ? 65 : 66;\n"
           "    c = vec4(texelFetch(iChannel1, ivec2(key, 0), 0).x, texelFetch(iChannel1, ivec2(key, 1), 0).x,\n"
           "             texelFetch(iChannel1, ivec2(key, 2), 0).x, 1.0);\n"
           "    if (iChannelResolution[1].xy != vec2(256.0, 3.0)) c = vec4(1.0, 0.0, 1.0, 1.0);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/keys.glsl", "Channel1=keyboard"});
    ASSERT_TRUE(pass->ready());
    Demo::clearKeyboardChannel();
    render(*pass, {0.5f, 0.02f, 0.0f});
    passtest::expectPixel(200, 300, 0.0, 0.0, 0.0);
    const struct {
        bool aDown;
        double held, wentDown, toggled;
    } frames[] = {{true, 1, 1, 1}, {true, 1, 0, 1}, {false, 0, 0, 1}, {true, 1, 1, 0}, {false, 0, 0, 0}};
    float t = 0.52f;
    for (const auto& f : frames) {
        bool down[Demo::keyboardChannelWidth] = {};
        down[65] = f.aDown;
        Demo::feedKeyboardChannel(down);
        render(*pass, {t += 0.02f, 0.02f, 0.0f});
        SCOPED_TRACE(t);
        passtest::expectPixel(200, 300, f.held, f.wentDown, f.toggled);
        passtest::expectPixel(600, 300, 0.0, 0.0, 0.0);
    }
    Demo::clearKeyboardChannel();
}

// The spectrum channel is the music texture: with no soundtrack playing, row 0 is silent and
// row 1 sits at 128/255, whatever the sync channels hold; texelFetch and texture agree.
TEST_F(PassChannels, SpectrumRowsAreSilentWithoutASoundtrack) {
    passtest::shader("fx/spectrum.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    int k = int(p.x) % 512;\n"
           "    c = vec4(texelFetch(iChannel2, ivec2(k, 0), 0).r, texelFetch(iChannel2, ivec2(k, 1), 0).r,\n"
           "             texture(iChannel2, vec2((float(k) + 0.5) / 512.0, 0.75)).r, 1.0);\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/spectrum.glsl", "Channel2=spectrum"});
    ASSERT_TRUE(pass->ready());
    for (int k = 0; k < Demo::spectrumChannelCount; ++k) system->syncChannels[k] = 0.7f;
    render(*pass, {0.5f, 0.02f, 0.0f});
    for (int band : {0, 3, 100, 511}) {
        SCOPED_TRACE(band);
        passtest::expectPixel(band, 10, 0.0, 128.0 / 255.0, 128.0 / 255.0, 0);
    }
}

// The sync channel holds every sync channel unclamped: texel 1024 is the first sync track.
TEST_F(PassChannels, SyncChannelHoldsEveryChannel) {
    passtest::shader("fx/sync.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    c = vec4(texelFetch(iChannel1, ivec2(1024, 0), 0).r, texelFetch(iChannel1, ivec2(1025, 0), 0).r,\n"
           "             texelFetch(iChannel1, ivec2(600, 0), 0).r, float(textureSize(iChannel1, 0).x));\n"
           "}\n");
    auto pass = makePass({"Fragment=fx/sync.glsl", "Channel1=sync", "Target=sync", "Size=2x2"});
    ASSERT_TRUE(pass->ready());
    system->syncChannels[Demo::firstTrackChannel] = 0.25f;
    system->syncChannels[Demo::firstTrackChannel + 1] = 3.0f;
    system->syncChannels[600] = 0.75f;
    render(*pass, {0.5f, 0.02f, 0.0f});
    const auto texel = passtest::targetTexel(system.get(), "sync", 0, 0);
    EXPECT_EQ(texel[0], 0.25f);
    EXPECT_EQ(texel[1], 3.0f);
    EXPECT_EQ(texel[2], 0.75f);
    EXPECT_EQ(texel[3], float(Demo::syncChannelCount));
}

// buffer:NAME reads the latest output of the pass with Target=NAME: this frame's when the
// writer drew first, the previous frame's when it draws later.
TEST_F(PassChannels, BufferReadsTheLatestOutputOfItsWriter) {
    passtest::shader("fx/write.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(level, 0.5, 0.25, 1.0); }\n");
    passtest::shader("fx/read.glsl", showChannel0);
    auto writer = makePass({"Fragment=fx/write.glsl", "Target=scene", "Size=16x16", "Uniform=level:float"});
    auto reader = makePass({"Fragment=fx/read.glsl", "Channel0=buffer:scene"});
    ASSERT_TRUE(writer->ready() && reader->ready());
    float params[100] = {0.4f};
    render(*writer, {0.5f, 0.02f, 0.0f}, params);
    render(*reader, {0.5f, 0.02f, 0.0f});
    passtest::expectPixel(400, 300, 0.4, 0.5, 0.25);

    params[0] = 0.8f;
    render(*reader, {0.52f, 0.02f, 0.0f});  // before its writer: last frame's
    passtest::expectPixel(400, 300, 0.4, 0.5, 0.25);
    render(*writer, {0.52f, 0.02f, 0.0f}, params);
    render(*reader, {0.52f, 0.02f, 0.0f});
    passtest::expectPixel(400, 300, 0.8, 0.5, 0.25);
    EXPECT_TRUE(problemLines.empty());

    writer.reset();  // its name goes with it
    passtest::clearTo(0.0f, 1.0f, 0.0f);
    render(*reader, {0.54f, 0.02f, 0.0f});
    passtest::expectPixel(400, 300, 0.0, 0.0, 0.0);
}

// A buffer no pass writes reads black, and says so once.
TEST_F(PassChannels, AnUnwrittenBufferReadsBlackAndIsReportedOnce) {
    passtest::shader("fx/read.glsl", showChannel0);
    auto reader = makePass({"Fragment=fx/read.glsl", "Channel0=buffer:nowhere"});
    ASSERT_TRUE(reader->ready());
    for (int frame = 0; frame < 3; ++frame) {
        passtest::clearTo(1.0f, 1.0f, 1.0f);
        render(*reader, {0.5f + 0.02f * float(frame), 0.02f, 0.0f});
        passtest::expectPixel(400, 300, 0.0, 0.0, 0.0);
    }
    EXPECT_EQ(reported("buffer:nowhere"), 1);
}

// self and texPreviousFrame read the pass's own output of the previous frame, black before
// the first, whether the pass draws to the screen or into a buffer; a new event starts black.
TEST_F(PassChannels, SelfReadsThePreviousFrame) {
    passtest::shader("fx/self.glsl",
           "void mainImage(out vec4 c, in vec2 p) {\n"
           "    c = texture(iChannel0, p / iResolution.xy) + vec4(0.1, 0.2, 0.05, 0.0);\n}\n");
    passtest::shader("fx/previous.glsl",
           "#version 410 core\n"
           "uniform sampler2D texPreviousFrame;\n"
           "in vec2 out_texcoord;\n"
           "layout(location = 0) out vec4 out_color;\n"
           "void main() { out_color = texture(texPreviousFrame, out_texcoord) + vec4(0.1, 0.2, 0.05, 0.0); }\n");
    passtest::shader("fx/show.glsl", showChannel0);
    const std::vector<std::vector<std::string>> texts = {
        {"Fragment=fx/self.glsl", "Channel0=self"},
        {"Fragment=fx/previous.glsl"},
        {"Fragment=fx/self.glsl", "Channel0=buffer:loop", "Target=loop"},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.back());
        auto pass = makePass(text);
        auto show = makePass({"Fragment=fx/show.glsl", "Channel0=buffer:loop"});
        ASSERT_TRUE(pass->ready());
        EXPECT_FALSE(pass->advancesWithoutDrawing());
        const bool toBuffer = text.size() == 3;
        for (int frame = 1; frame <= 3; ++frame) {
            passtest::clearTo(0.0f, 0.0f, 1.0f);
            render(*pass, {0.1f * float(frame), 0.1f, 2.0f});
            if (toBuffer) render(*show, {0.1f * float(frame), 0.1f, 2.0f});
            SCOPED_TRACE(frame);
            passtest::expectPixel(200, 200, 0.1 * frame, 0.2 * frame, 0.05 * frame, 2);
        }
        passtest::clearTo(0.0f, 0.0f, 1.0f);
        render(*pass, {0.1f, 0.1f, 9.0f});  // a new event
        if (toBuffer) render(*show, {0.1f, 0.1f, 9.0f});
        passtest::expectPixel(200, 200, 0.1, 0.2, 0.05, 2);
    }
}

// A sampler2D that no channel or name feeds (a party's logo) samples our placeholder, never
// an empty unit; texNoise and texChecker are the built-in pictures texel for texel.
TEST_F(PassChannels, UndeclaredSamplersGetBuiltInPictures) {
    passtest::shader("fx/logo.glsl",
           "uniform sampler2D texSomeLogo;\n"
           "void mainImage(out vec4 c, in vec2 p) { c = texture(texSomeLogo, p / iResolution.xy); }\n");
    auto logo = makePass({"Fragment=fx/logo.glsl"});
    ASSERT_TRUE(logo->ready());
    render(*logo, {0.5f, 0.02f, 0.0f});
    for (int x : {5, 230, 400, 777})
        for (int y : {7, 300, 590}) {
            const testsupport::Rgba p = testsupport::readPixel(x, y);
            EXPECT_GE(p.r, 60) << x << "," << y;
            EXPECT_LE(p.r, 196) << x << "," << y;
            EXPECT_EQ(p.r, p.g);
        }

    passtest::shader("fx/pictures.glsl",
           "#version 410 core\n"
           "uniform sampler2D texNoise;\n"
           "uniform sampler2D texChecker;\n"
           "layout(location = 0) out vec4 out_color;\n"
           "void main() {\n"
           "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
           "    out_color = p.x < 400 ? texelFetch(texNoise, p % 256, 0) : texelFetch(texChecker, p % 256, 0);\n"
           "}\n");
    auto pictures = makePass({"Fragment=fx/pictures.glsl"});
    ASSERT_TRUE(pictures->ready());
    render(*pictures, {0.5f, 0.02f, 0.0f});
    const Demo::BuiltInPicture noise = Demo::noisePicture();
    const Demo::BuiltInPicture checker = Demo::checkerPicture();
    for (const auto& xy : {std::pair<int, int>{3, 5}, {200, 100}, {399, 255}, {450, 20}, {700, 300}}) {
        const bool isNoise = xy.first < 400;
        const Demo::BuiltInPicture& picture = isNoise ? noise : checker;
        const int tx = xy.first % 256, ty = xy.second % 256;
        const uint8_t* texel = &picture.rgba[(size_t(ty) * 256 + tx) * 4];
        passtest::expectPixel(xy.first, xy.second, texel[0] / 255.0, texel[1] / 255.0, texel[2] / 255.0, 0);
    }
}

// The passes' buffers are counted against one budget when they load: the passes that would
// take the total past it are refused by name and draw nothing, the others build, and a pass
// that goes gives its share back. Nothing is drawn, so nothing of the budget is allocated.
TEST_F(PassChannels, BuffersPastTheBudgetAreRefusedWhenThePassLoads) {
    passtest::shader("fx/self.glsl", "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p); }\n");
    auto big = [](size_t i) {
        return std::vector<std::string>{"Fragment=fx/self.glsl", "Channel0=self", "Target=big" + std::to_string(i),
                                        "Size=4096x4096", "Format=half"};
    };
    const size_t each = Demo::ShaderPassEffect::stateBytes(4096, 4096, 2, false, Demo::BufferFormat::Half);
    const size_t fit = Demo::shaderTargetBudgetBytes / each;
    std::vector<std::unique_ptr<Demo::ShaderPassEffect>> passes;
    problemLines.clear();
    for (size_t i = 0; i < fit + 2; ++i) passes.push_back(makePass(big(i)));
    for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(passes[i]->ready(), i < fit) << "pass " << i;
    EXPECT_EQ(reported("its buffers (4096x4096, 257 MB) would take the shader passes past their 2048 MB"), 2);
    // A small pass still fits beside them while the budget has room, and one that goes makes room.
    EXPECT_TRUE(makePass({"Fragment=fx/self.glsl", "Channel0=self", "Target=small", "Size=64x64"})->ready());
    passes.erase(passes.begin());
    EXPECT_TRUE(makePass(big(0))->ready());
}
