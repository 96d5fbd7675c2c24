#include "effect_test_support.h"

namespace {

using testsupport::glMatrix;
using effecttest::Params;
using effecttest::renderEffect;
using Matrix = std::array<float, 16>;

class CameraEffects : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

void expectNear(const Matrix& a, const Matrix& b) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << "element " << i;
}

TEST_F(CameraEffects, LookAtReplacesTheModelview) {
    glTranslatef(5, 5, 5);
    Params p{0, 0, 10, 0, 0, 0, 0, 1, 0};
    renderEffect(56, p);
    // Eye on +z looking at the origin: a translation by -10 along z.
    expectNear(glMatrix(GL_MODELVIEW_MATRIX), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1});
}

TEST_F(CameraEffects, PushTransformPopAndIdentity) {
    renderEffect(57);
    Params p{90, 123, 456, 1, 2, 3, 1, 2, 3, 2};  // p[1] and p[2] are not read
    renderEffect(58, p);
    // Rotate 90 degrees about X, then translate (1, 2, 3), then scale (2, 4, 6).
    expectNear(glMatrix(GL_MODELVIEW_MATRIX),
               {2, 0, 0, 0, 0, 0, 4, 0, 0, -6, 0, 0, 1, -3, 2, 1});
    renderEffect(59);
    expectNear(glMatrix(GL_MODELVIEW_MATRIX), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    Params zeroScale{0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    renderEffect(58, zeroScale);
    EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX)[0], 0.0f);
    renderEffect(60);
    expectNear(glMatrix(GL_MODELVIEW_MATRIX), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(PrimitiveEffectTypes, RegisterEveryPrimitiveIdAndNoOther) {
    Demo::registerPrimitiveEffectTypes();
    const int ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 19, 20, 22, 24, 25, 26,
                       27, 28, 29, 30, 31, 32, 37, 38, 56, 57, 58, 59, 60};
    for (int id : ids) {
        const Demo::EffectType* type = Demo::findEffectType(id);
        ASSERT_NE(type, nullptr) << id;
        EXPECT_STRNE(type->name, "nothing") << id;
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
        EXPECT_NE(effect, nullptr) << id;
    }
    for (int id : {61, 69, -1}) EXPECT_EQ(Demo::createEffect(id), nullptr) << id;
}

}  // namespace
