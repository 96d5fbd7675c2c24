// The binding, rectangle and mesh effects as a demo file uses them: created by the loader from
// their parameter texts and played by the timeline.
#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/effect_types.h"
#include "script/demo_file.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <fstream>

class EffectsFromADemoFile : public testsupport::HeadlessGLTest {};

namespace {

Demo::TimelineEvent eventFor(int effectIndex, int layer) {
    Demo::TimelineEvent event;
    event.start = 0.0f;
    event.duration = 10.0f;
    event.layer = layer;
    event.effectIndex = effectIndex;
    return event;
}

struct FrameProbe {
    testsupport::Rgba lowerLeft, upperRight;
    GLenum error = GL_NO_ERROR;
};

}  // namespace

TEST_F(EffectsFromADemoFile, BindingRectangleAndMeshEffectsPlayFromADemoFile) {
    Demo::registerAllEffectTypes();
    const std::string dir = testsupport::freshDirectory("binding_demo_file");
    ASSERT_TRUE(testsupport::writePng(dir + "/red.png", testsupport::filled(4, 4, {255, 0, 0})));
    std::ofstream(dir + "/pass.vp") << "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    std::ofstream(dir + "/local.fp") << "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n";
    Demo::EbrPartData square;  // NDC (0, 0) to (1, 1) once the vertex program passes it through
    square.name = "square";
    square.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    square.indices = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(Demo::writeEbr((dir + "/square.ebr").c_str(), {square}));

    Demo::DemoScript script;
    script.effects = {
        {33, "Texture=" + dir + "/red.png\r\n"},
        {15, "Texture0=" + dir + "/red.png\r\nTexture1=\r\nTexture2=\r\n"},
        {21, "Vertex Program=" + dir + "/pass.vp\r\n"},
        {23, "Fragment Program=" + dir + "/local.fp\r\n"},
        {40, "MeshFile=" + dir + "/square.ebr\r\nTexture0=\r\nTexture1=\r\nTexture2=\r\n"
             "VertexProgram=\r\nFragmentProgram=\r\n"},
        {22, ""},
        {24, ""},
    };
    Demo::TimelineEvent rectangle = eventFor(0, 0);  // the red picture over the whole viewport
    const float rectangleParams[] = {-1, -1, 2, 2, 1, 1, 1, 1};
    std::copy(std::begin(rectangleParams), std::end(rectangleParams), rectangle.params);
    Demo::TimelineEvent fragmentProgram = eventFor(3, 1);
    fragmentProgram.params[2] = 1.0f;  // local 0 = opaque blue
    fragmentProgram.params[3] = 1.0f;
    Demo::TimelineEvent mesh = eventFor(4, 1);
    mesh.params[6] = mesh.params[7] = mesh.params[8] = mesh.params[9] = 1.0f;
    script.events = {rectangle, eventFor(1, 0), eventFor(2, 1), fragmentProgram, mesh,
                     eventFor(5, 2), eventFor(6, 2)};
    const std::vector<uint8_t> bytes = Demo::writeDemoFile(script);
    const std::string path = dir + "/demo.demo";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    system->load(path.c_str());
    EXPECT_TRUE(platform::recordedMessages().empty())
        << platform::recordedMessages()[0].title << ": " << platform::recordedMessages()[0].text;
    ASSERT_EQ(system->effectCount, 7);

    FrameProbe probe;
    platform::setPresentHook(
        [](void* user) {
            auto* p = static_cast<FrameProbe*>(user);
            p->error = glGetError();
            p->lowerLeft = testsupport::readPixel(200, 150);
            p->upperRight = testsupport::readPixel(600, 450);
        },
        &probe);
    platform::useSteppingClock(1000);
    system->play(1.0f, 1.0f);  // one frame at t = 1
    platform::setPresentHook(nullptr, nullptr);
    platform::useRealClock();

    EXPECT_EQ(probe.error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(probe.lowerLeft.r, 255) << "the rectangle's picture";
    EXPECT_EQ(probe.lowerLeft.b, 0);
    EXPECT_EQ(probe.upperRight.b, 255) << "the mesh through both programs";
    EXPECT_EQ(probe.upperRight.r, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
}
