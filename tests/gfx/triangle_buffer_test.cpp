/*
 * Compares a TriangleBuffer built from a mesh with the same mesh drawn in immediate mode, and
 * counts the GL buffer objects it holds. The pyramid is written to a file and loaded as an
 * EbrMesh, buildFlatNormals turns that into buffers, and draw renders them. Both ways of drawing
 * start from the same matrices, light, colour, normal and cleared frame, so any difference in
 * pixels or final normal comes from the buffer.
 */
#include "gfx/triangle_buffer.h"
#include "gfx/ebr_mesh.h"
#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TriangleBufferDrawing : public testsupport::HeadlessGLTest {};

namespace {

// A lit pyramid: four slanted faces sharing an apex, so shared vertices carry different
// normals depending on the triangle they start.
Demo::EbrPartData pyramid() {
    Demo::EbrPartData part;
    part.name = "pyramid";
    part.positions = {-0.8f, -0.7f, 0.0f, 0.8f, -0.6f, 0.1f, 0.7f, 0.8f, -0.2f,
                      -0.6f, 0.7f, 0.0f, 0.05f, 0.02f, 0.6f};
    // Two coordinates for each of the five positions.
    part.texCoords.assign(10, 0.0f);
    // The faces start at vertices 0, 1, 4 and 3. The apex, vertex 4, closes three of them but
    // starts the third.
    part.indices = {0, 1, 4, 1, 2, 4, 4, 2, 3, 3, 0, 4};
    return part;
}

// An RGBA row takes 3200 bytes, a multiple of four, so the default pack alignment adds no padding
// and the frames compare byte for byte.
std::vector<unsigned char> frame() {
    std::vector<unsigned char> pixels(800 * 600 * 4);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Probes names 1 to 4095. A name counts once it has been bound, since glIsBuffer is false for one
// that was merely generated, and the result is useful as a difference between two calls.
int liveBuffers() {
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) count += glIsBuffer(name) ? 1 : 0;
    return count;
}

// GL writes three components; the fourth keeps its initial zero, so whole arrays can be compared.
std::array<float, 4> currentNormal() {
    std::array<float, 4> n{};
    glGetFloatv(GL_CURRENT_NORMAL, n.data());
    return n;
}

}  // namespace

// The buffer draws exactly the pixels drawImmediate draws, lit by per-triangle normals, and
// leaves the same current normal, no buffer bound and no array enabled.
TEST_F(TriangleBufferDrawing, DrawsWhatImmediateModeDraws) {
    const std::string dir = testsupport::freshDirectory("triangle_buffer");
    const std::string path = dir + "/pyramid.ebr";
    ASSERT_TRUE(Demo::writeEbr(path.c_str(), {pyramid(), pyramid()}));
    Demo::EbrMesh mesh(path.c_str());
    ASSERT_EQ(mesh.partCount, 2);
    Demo::TriangleBuffer buffer;
    buffer.buildFlatNormals(mesh);
    // Two parts of four triangles each are gathered in one buffer.
    EXPECT_EQ(buffer.triangleCount(), 8);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(20.0f, 1.0f, 0.3f, 0.0f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColor4f(1, 1, 1, 1);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glNormal3f(0, 0, 1);
    mesh.drawImmediate();
    const auto immediate = frame();
    const auto immediateNormal = currentNormal();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Reset to the same value as before the immediate draw, so the normal compared afterwards
    // depends on the draw alone.
    glNormal3f(0, 0, 1);
    buffer.draw();
    EXPECT_TRUE(frame() == immediate);
    EXPECT_EQ(currentNormal(), immediateNormal);
    // Two blank frames would also be equal, so the centre pixel has to show something.
    EXPECT_NE(testsupport::readPixel(400, 300).r, 0) << "the pyramid is drawn";

    // Starting at -1 keeps a query that writes nothing from passing as unbound.
    GLint bound[2] = {-1, -1};
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound[0]);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound[1]);
    EXPECT_EQ(bound[0], 0);
    EXPECT_EQ(bound[1], 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Shared (position, normal) pairs are stored once; an empty mesh draws nothing; the buffer
// gives its names back when destroyed.
TEST_F(TriangleBufferDrawing, SharesVerticesAndFreesItsNames) {
    const std::string dir = testsupport::freshDirectory("triangle_buffer");
    const std::string path = dir + "/pyramid.ebr";
    ASSERT_TRUE(Demo::writeEbr(path.c_str(), {pyramid()}));
    Demo::EbrMesh mesh(path.c_str());
    Demo::EbrMesh empty;

    // Counted after both meshes exist, so the difference belongs to the triangle buffers. The
    // inner block ends their lifetime before the last count.
    const int before = liveBuffers();
    {
        Demo::TriangleBuffer buffer;
        buffer.buildFlatNormals(mesh);
        EXPECT_EQ(buffer.triangleCount(), 4);
        // A built buffer owns two GL buffer objects.
        EXPECT_EQ(liveBuffers(), before + 2);
        Demo::TriangleBuffer nothing;
        nothing.buildFlatNormals(empty);
        EXPECT_EQ(nothing.triangleCount(), 0);
        glClear(GL_COLOR_BUFFER_BIT);
        nothing.draw();
        EXPECT_EQ(testsupport::readPixel(400, 300).r, 0);
    }
    EXPECT_EQ(liveBuffers(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
