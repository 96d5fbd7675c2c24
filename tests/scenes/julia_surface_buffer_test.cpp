// The fractal surface in the scenes' hands: its buffer draws the builder's triangles to the
// pixel, and its background build can be stopped, dropped mid-way or waited for.
#include "gfx/triangle_buffer.h"
#include "scenes/glowing_julia_surface.h"
#include "scenes/julia_surface_buffer.h"
#include "surface/julia_surface.h"

#include "platform/gl_api.h"
#include "support/headless_gl.h"
#include "support/scene_fixtures.h"
#include "surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using scenetest::smallSurface;
using surfacetest::creditsConstant;
class JuliaSurfaceDrawing : public testsupport::HeadlessGLTest {};

namespace {

// The surface's triangles as immediate-mode calls, normal then position per vertex.
class ImmediateSink : public Demo::SurfaceSink {
public:
    void beginTriangles() override { glBegin(GL_TRIANGLES); }
    void vertex(const Demo::SurfaceVertex& v) override {
        glNormal3fv(v.normal);
        glVertex3fv(v.position);
    }
    void endTriangles() override { glEnd(); }
};

std::vector<unsigned char> drawnPixels(const std::function<void()>& draw) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    std::vector<unsigned char> pixels(800 * 600 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace

// The buffer draws exactly what sending the grid's triangles one vertex at a time draws, lit
// and depth-tested, to the pixel; the grid is released and the field kept.
TEST_F(JuliaSurfaceDrawing, TheBufferDrawsThePixelsOfTheImmediateTriangles) {
    Demo::TriangleBuffer buffer;
    const Demo::JuliaSurfaceMesh mesh = Demo::buildJuliaSurfaceMesh(creditsConstant, smallSurface);
    Demo::putJuliaSurfaceInBuffer(mesh, buffer);
    const int triangles = mesh.triangleCount();
    const Demo::JuliaSurface& built = mesh.built;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(triangles, 100);
    EXPECT_EQ(buffer.triangleCount(), triangles);
    EXPECT_TRUE(built.surface->values.empty()) << "grid released";
    EXPECT_EQ(built.surface->size, smallSurface.size);
    EXPECT_EQ(built.julia->values.size(), 40u * 40u * 40u) << "the field stays";
    const Demo::JuliaSurface again = Demo::prepareJuliaSurface(creditsConstant, smallSurface);

    // The grid spans [-1, 1) in x and y: with identity matrices it draws in the window.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    const float light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    const auto immediate = drawnPixels([&again] {
        ImmediateSink sink;
        again.surface->drawSurface(sink);
    });
    const auto buffered = drawnPixels([&buffer] { buffer.draw(); });
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_NORMALIZE);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    long lit = 0;
    for (size_t p = 0; p < buffered.size(); p += 4) lit += buffered[p] > 0;
    EXPECT_GT(lit, 800 * 600 / 100) << "the surface covers part of the window";
    EXPECT_LT(lit, 800 * 600) << "and not all of it";
    EXPECT_TRUE(immediate == buffered) << "the buffer draws other pixels than the triangles";
}

// A build told to stop (the surface went before the show needed it) ends without triangles and
// still frees its grid; a surface deleted while its build runs waits for it rather than leave
// the worker writing into freed memory.
TEST(JuliaSurfaceBuild, ABuildThatIsStoppedEndsEarlyAndItsSurfaceCanGoMidBuild) {
    const std::atomic<bool> stop{true};
    const Demo::JuliaSurfaceMesh mesh = Demo::buildJuliaSurfaceMesh(creditsConstant, smallSurface, &stop);
    EXPECT_TRUE(mesh.cancelled);
    EXPECT_EQ(mesh.triangleCount(), 0);
    EXPECT_TRUE(mesh.normals.empty() && mesh.positions.empty());
    EXPECT_TRUE(mesh.built.surface->values.empty()) << "grid released";

    for (int round = 0; round < 3; ++round) {
        auto surface = std::make_unique<Demo::GlowingJuliaSurface>(creditsConstant, smallSurface);
        surface->startBuild();
        surface.reset();
    }
}

// The scenes start the build in init and finish it in their first render: what arrives in the
// buffer is the build made on the spot.
TEST_F(JuliaSurfaceDrawing, ABackgroundBuildGivesTheSurfaceOfADirectBuild) {
    Demo::GlowingJuliaSurface surface(creditsConstant, smallSurface);
    surface.startBuild();
    surface.finishBuild();
    surface.finishBuild();  // once done, does nothing
    const Demo::JuliaSurfaceMesh direct = Demo::buildJuliaSurfaceMesh(creditsConstant, smallSurface);
    EXPECT_FALSE(direct.cancelled);
    EXPECT_EQ(surface.triangles, direct.triangleCount());
    EXPECT_EQ(surface.mesh.triangleCount(), direct.triangleCount());
    ASSERT_NE(surface.julia, nullptr);
    EXPECT_EQ(surface.julia->values.size(), 40u * 40u * 40u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

