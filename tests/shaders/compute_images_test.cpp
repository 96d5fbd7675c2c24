#include "pass_fixtures.h"

class ComputeImagePasses : public passtest::PassTest {};

// computeTex gathers this frame's atomic adds from zero; computeTexBack holds last frame's,
// nothing before the first; a seek brings both back.
TEST_F(ComputeImagePasses, FrontGathersAndBackHoldsTheLastFrame) {
    passtest::shader("fx/count.glsl",
                     "#version 450 core\n"
                     "layout(r32ui) uniform coherent uimage2D[3] computeTex;\n"
                     "layout(r32ui) uniform coherent uimage2D[3] computeTexBack;\n"
                     "layout(location = 0) out vec4 out_color;\n"
                     "void main() {\n"
                     "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
                     "    imageAtomicAdd(computeTex[0], p, 2u);\n"
                     "    imageAtomicAdd(computeTex[2], p / 2, 1u);\n"
                     "    out_color = vec4(float(imageLoad(computeTexBack[0], p).x) / 4.0,\n"
                     "                     float(imageLoad(computeTexBack[2], p).x) / 8.0, 0.0, 1.0);\n"
                     "}\n");
    auto pass = makePass({"Fragment=fx/count.glsl"});
    ASSERT_TRUE(pass->ready()) << (pass->problems().empty() ? "" : pass->problems()[0]);
    const struct {
        double back0, back2;
    } frames[] = {{0.0, 0.0}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}};
    // Pixel (10, 10) of computeTex[2] gathers the adds of the four pixels from (20, 20).
    Demo::StateBytes saved;
    for (int n = 0; n < 4; ++n) {
        if (n == 1) pass->saveState(saved);
        render(*pass, {0.1f * float(n + 1), 0.1f, 0.0f});
        SCOPED_TRACE(n);
        passtest::expectPixel(10, 10, frames[n].back0, frames[n].back2, 0.0);
    }
    pass->restoreState(saved);
    render(*pass, {0.2f, 0.1f, 0.0f});
    passtest::expectPixel(10, 10, 0.5, 0.5, 0.0);
    render(*pass, {0.05f, 0.1f, 0.0f});  // the event again: nothing gathered before
    passtest::expectPixel(10, 10, 0.0, 0.0, 0.0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
