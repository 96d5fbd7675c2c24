/*
 * Builds mesh parts in memory, encodes them as .ebr files and loads them back, checking counts,
 * arrays, computed normals and drawn pixels. Normals are not part of the file; the mesh derives
 * them from positions and indices on loading and again on request. Damaged variants are made by
 * patching or cutting one valid encoding, and must end in an empty mesh with a single message.
 */
#include "gfx/ebr_mesh.h"
#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using testsupport::readPixel;

// Only the drawing tests need a GL context; the parsing and normal tests use plain TEST.
class EbrMeshDrawing : public testsupport::HeadlessGLTest {};

namespace {

// A square in the XY plane, counter-clockwise from +z, so its computed normals point along +z. Its
// two triangles share vertices 0 and 2.
Demo::EbrPartData quad(float half, const char* name = "quad") {
    Demo::EbrPartData part;
    part.name = name;
    part.positions = {-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0};
    part.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    part.indices = {0, 1, 2, 0, 2, 3};
    return part;
}

// Writes the parts to a file and loads that file, so each use covers writer and reader together.
// The caller owns the returned mesh.
Demo::EbrMesh* loaded(const std::vector<Demo::EbrPartData>& parts, const std::string& dir,
                      const char* name) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(Demo::writeEbr(path.c_str(), parts));
    return new Demo::EbrMesh(path.c_str());
}

// Normals are stored as three consecutive floats per vertex.
const float* normal(const Demo::EbrPart& part, int vertex) { return part.normals + vertex * 3; }

// Copies bytes instead of writing through an int32_t pointer, because an offset such as 98 is not
// aligned to four bytes.
void putInt32(std::vector<unsigned char>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);  // the machine is little-endian, as the file
}

}  // namespace

TEST(EbrMesh, ReadsPartsAndComputesAreaWeightedNormals) {
    testsupport::useHeadlessPlatform();
    platform::clearRecordedMessages();
    const std::string dir = testsupport::freshDirectory("ebr_read");
    // Vertex 0 is shared by a triangle of area 2 in the XY plane (normal +z) and one of area
    // 0.5 in the XZ plane (normal -y); its normal leans towards the larger one, by area.
    Demo::EbrPartData shared;
    shared.name = "";
    // Six vertices, of which the last, (9, 9, 9), belongs to no triangle and so receives no normal
    // contribution.
    shared.positions = {0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 9, 9, 9};
    // Coordinates are given for vertex 0 only; the part must still load with all six vertices.
    shared.texCoords = {0.5f, 0.25f};
    shared.indices = {0, 1, 2, 0, 3, 4};
    Demo::EbrPartData twice = quad(1);
    twice.indices = {0, 1, 2, 0, 1, 2};
    // A part without triangles is valid and still counts towards partCount.
    Demo::EbrPartData empty = quad(1);
    empty.indices.clear();
    std::unique_ptr<Demo::EbrMesh> mesh(loaded({shared, twice, empty}, dir, "mesh.ebr"));
    EXPECT_TRUE(platform::recordedMessages().empty());
    ASSERT_EQ(mesh->partCount, 3);
    const Demo::EbrPart& a = *mesh->parts[0];
    EXPECT_EQ(a.vertexCount, 6);
    EXPECT_EQ(a.triangleCount, 2);
    EXPECT_EQ(a.positions[15], 9.0f);
    EXPECT_EQ(a.texCoords[0], 0.5f);
    EXPECT_EQ(a.texCoords[1], 0.25f);
    EXPECT_EQ(a.indices[5], 4u);
    // Unnormalised sums: (0, 0, 4) + (0, -1, 0).
    const float length = std::sqrt(17.0f);
    // The cross product of two edges is twice the triangle's area, so adding the raw products, 4
    // and 1 long here, already weights them by area.
    EXPECT_FLOAT_EQ(normal(a, 0)[0], 0.0f);
    EXPECT_FLOAT_EQ(normal(a, 0)[1], -1.0f / length);
    EXPECT_FLOAT_EQ(normal(a, 0)[2], 4.0f / length);
    EXPECT_FLOAT_EQ(normal(a, 1)[2], 1.0f);
    EXPECT_FLOAT_EQ(normal(a, 3)[1], -1.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(normal(a, 5)[k], 0.0f) << "unused vertex";

    const Demo::EbrPart& b = *mesh->parts[1];  // the duplicate adds twice, then normalises
    // Two equal contributions of (0, 0, 4) add up to (0, 0, 8), which normalises to length 1.
    EXPECT_FLOAT_EQ(normal(b, 0)[2], 1.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(normal(b, 3)[k], 0.0f);
    EXPECT_EQ(mesh->parts[2]->triangleCount, 0);
}

TEST(EbrMesh, DegenerateTrianglesGiveZeroNormalsNotNaN) {
    const std::string dir = testsupport::freshDirectory("ebr_degenerate");
    Demo::EbrPartData line;
    // The three points lie on one line, so the cross product is zero and dividing by its length
    // would give NaN. NaN equals nothing, so the comparison below would catch it.
    line.positions = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    line.indices = {0, 1, 2};
    std::unique_ptr<Demo::EbrMesh> mesh(loaded({line}, dir, "line.ebr"));
    ASSERT_EQ(mesh->partCount, 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mesh->parts[0]->normals[i], 0.0f);
}

TEST(EbrMesh, RecomputeFollowsMovedVerticesInPlace) {
    const std::string dir = testsupport::freshDirectory("ebr_recompute");
    std::unique_ptr<Demo::EbrMesh> mesh(loaded({quad(1)}, dir, "quad.ebr"));
    Demo::EbrPart& part = *mesh->parts[0];
    // Remembered to show that recomputing writes into the same array, so pointers to the normals
    // stay valid.
    const float* normals = part.normals;
    EXPECT_FLOAT_EQ(normal(part, 0)[2], 1.0f);
    // Swapping y and z turns the first triangle's edges into (2, 0, 0) and (2, 0, 2), whose cross
    // product is (0, -4, 0).
    for (int v = 0; v < 4; ++v) std::swap(part.positions[v * 3 + 1], part.positions[v * 3 + 2]);
    mesh->recomputeNormals();  // the quad now lies in the XZ plane, facing -y
    EXPECT_EQ(part.normals, normals);
    EXPECT_FLOAT_EQ(normal(part, 0)[1], -1.0f);
    EXPECT_FLOAT_EQ(normal(part, 0)[2], 0.0f);
}

// Damaged files: a message titled with the path, then a mesh that draws nothing.
TEST(EbrMesh, DamagedFilesLeaveAnEmptyMesh) {
    testsupport::useHeadlessPlatform();
    const std::string dir = testsupport::freshDirectory("ebr_damaged");
    // The two-byte name fixes the layout: 16 bytes of header, 2 of name, 80 of vertices and 24 of
    // indices make 122.
    const std::vector<unsigned char> good = Demo::encodeEbr({quad(1, "ab")});
    // Offsets in the good file: 0 partCount, 4 vertices, 8 triangles, 12 nameLength,
    // 16 name, 18 vertices (4 x 20 bytes), 98 indices (6 x 4 bytes), 122 end.
    ASSERT_EQ(good.size(), 122u);
    // Works on a copy, so each case differs from the good file in one field only.
    auto with = [&](size_t at, int32_t value) {
        auto bytes = good;
        putInt32(bytes, at, value);
        return bytes;
    };
    auto cut = [&](size_t keep) { return std::vector<unsigned char>(good.begin(), good.begin() + keep); };
    // Byte 98 + 5 * 4 is the last index; 4 is the first value out of range for vertices 0 to 3.
    // The count 0x10000000 times 20 bytes does not fit in 32 bits, so a size check done in 32-bit
    // arithmetic would wrap. A part count of 2 follows one good part with nothing, and even that
    // good part must not be kept.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"negative parts", with(0, -1)},
        {"too many parts", with(0, 0x7fffffff)},
        {"negative vertices", with(4, -3)},
        {"too many vertices", with(4, 0x10000000)},
        {"negative triangles", with(8, -1)},
        {"too many triangles", with(8, 1000)},
        {"long name", with(12, 101)},
        {"negative name", with(12, -1)},
        {"cut in header", cut(10)},
        {"cut in name", cut(17)},
        {"cut in vertices", cut(50)},
        {"cut in indices", cut(110)},
        {"index out of range", with(98 + 5 * 4, 4)},
        {"negative index", with(98, -1)},
        {"second part missing", with(0, 2)},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/damaged.ebr";
        ASSERT_TRUE(testsupport::writeBytes(path, c.bytes));
        // Clears the previous case's message, so a count of one means exactly one report per file.
        platform::clearRecordedMessages();
        Demo::EbrMesh mesh(path.c_str());
        EXPECT_EQ(mesh.partCount, 0) << c.name;
        ASSERT_EQ(platform::recordedMessages().size(), 1u) << c.name;
        EXPECT_EQ(platform::recordedMessages()[0].title, path) << c.name;
        // rfind with position 0 is a prefix test; the rest of the message may vary with the kind
        // of damage.
        EXPECT_EQ(platform::recordedMessages()[0].text.rfind("Error: .ebr file is damaged", 0), 0u)
            << c.name << ": " << platform::recordedMessages()[0].text;
    }
    // The limits themselves are fine: a 100-byte name and bytes after the last part.
    auto longName = Demo::encodeEbr({quad(1, std::string(100, 'n').c_str())});
    longName.push_back(7);
    // Parses straight from memory, where failure is reported through the return value and the
    // error string.
    Demo::EbrMesh mesh;
    std::string error;
    EXPECT_TRUE(mesh.parse(longName.data(), longName.size(), error)) << error;
    EXPECT_EQ(mesh.partCount, 1);
}

TEST(EbrMesh, MissingFileSaysNotFound) {
    testsupport::useHeadlessPlatform();
    platform::clearRecordedMessages();
    Demo::EbrMesh mesh("no/such/mesh.ebr");
    EXPECT_EQ(mesh.partCount, 0);
    ASSERT_EQ(platform::recordedMessages().size(), 1u);
    EXPECT_EQ(platform::recordedMessages()[0].text, "Error: .ebr file not found");
    EXPECT_EQ(platform::recordedMessages()[0].title, "no/such/mesh.ebr");
    // Leaves no message behind for a later test that expects an empty record.
    platform::clearRecordedMessages();
}

// A quad of half-size 0.5 under identity matrices covers the middle of the window.
TEST_F(EbrMeshDrawing, AllThreeDrawingPathsDrawTheMesh) {
    const std::string dir = testsupport::freshDirectory("ebr_draw");
    std::unique_ptr<Demo::EbrMesh> mesh(loaded({quad(0.5f)}, dir, "quad.ebr"));
    // A file with zero parts is valid input and gives a mesh that draws nothing.
    std::unique_ptr<Demo::EbrMesh> nothing(loaded({}, dir, "nothing.ebr"));
    // None of the lambdas captures anything, so they convert to plain function pointers.
    const struct {
        const char* name;
        Demo::EbrMesh* mesh;
        void (*draw)(Demo::EbrMesh&);
        bool drawn;
    } cases[] = {
        {"draw", mesh.get(), [](Demo::EbrMesh& m) { m.draw(); }, true},
        {"drawPart", mesh.get(), [](Demo::EbrMesh& m) { m.parts[0]->drawPart(); }, true},
        {"drawImmediate", mesh.get(), [](Demo::EbrMesh& m) { m.drawImmediate(); }, true},
        {"no parts", nothing.get(), [](Demo::EbrMesh& m) { m.draw(); }, false},
        {"no parts, immediate", nothing.get(), [](Demo::EbrMesh& m) { m.drawImmediate(); }, false},
    };
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        c.draw(*c.mesh);
        // The quad covers x 200 to 600 and y 150 to 450: the window centre lies inside it and (10,
        // 10) outside. Comparing two bools checks the drawn and the empty meshes in one line.
        EXPECT_EQ(readPixel(400, 300).r == 255, c.drawn) << c.name;
        EXPECT_EQ(readPixel(10, 10).r, 0) << c.name;
        // An array left enabled would make later draws read this mesh's memory, so every path must
        // switch off what it used.
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << c.name;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
