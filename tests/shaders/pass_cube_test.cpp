#include "pass_fixtures.h"

#include "shaders/built_in_pictures.h"

#include <array>
#include <string>
#include <vector>

class PassCube : public passtest::PassTest {};

namespace {

// Face f's texel at column x, file row y (top first), of 2 x 2 faces: each one distinct.
std::array<unsigned char, 3> faceTexel(int f, int x, int y) {
    return {static_cast<unsigned char>(40 * f + 10), static_cast<unsigned char>(60 * x + 50),
            static_cast<unsigned char>(100 * y + 80)};
}

// GL's rule read backwards: the direction whose face is f and whose (s, t) on it is given.
std::array<float, 3> directionOnFace(int f, float s, float t) {
    const float sc = 2.0f * s - 1.0f, tc = 2.0f * t - 1.0f;
    switch (f) {
    case 0: return {1.0f, -tc, -sc};   // +X: s from -z, t from -y
    case 1: return {-1.0f, -tc, sc};   // -X: s from +z, t from -y
    case 2: return {sc, 1.0f, tc};     // +Y: s from +x, t from +z
    case 3: return {sc, -1.0f, -tc};   // -Y: s from +x, t from -z
    case 4: return {sc, -tc, 1.0f};    // +Z: s from +x, t from -y
    default: return {-sc, -tc, -1.0f};  // -Z: s from -x, t from -y
    }
}

struct Probe {
    std::array<float, 3> direction;
    std::array<double, 3> colour;  // 0..1
};

// A pass drawing one pixel per probe: iChannel0 in that direction (by `lookup`, a call on
// iChannel0 and d), and after the probes iChannelResolution[0].
std::string cubeProbeShader(const std::vector<Probe>& probes, const std::string& lookup = "texture(iChannel0, d)") {
    std::string text = "const vec3 directions[" + std::to_string(probes.size()) + "] = vec3[](";
    for (size_t i = 0; i < probes.size(); ++i)
        text += (i ? ", vec3(" : "vec3(") + std::to_string(probes[i].direction[0]) + ", " +
                std::to_string(probes[i].direction[1]) + ", " + std::to_string(probes[i].direction[2]) + ")";
    return text + ");\n"
                  "void mainImage(out vec4 c, in vec2 p) {\n"
                  "    int i = int(p.x);\n"
                  "    vec3 d = directions[min(i, directions.length() - 1)];\n"
                  "    c = i < directions.length() ? " + lookup + "\n"
                  "                                : vec4(iChannelResolution[0], 1.0);\n"
                  "}\n";
}

}  // namespace

// A cube map from six face files or from one cross, and the generated one: every texel of
// every face is where GL's rule puts it by direction (nearest filtering), the default filter
// blends a face's four texels at its centre, textureLod reads the smaller levels, and
// iChannelResolution is a face's size.
TEST_F(PassCube, SixFacesAreFoundByDirection) {
    const char* const names[] = {"px", "nx", "py", "ny", "pz", "nz"};
    testsupport::Picture cross{8, 6, 3, std::vector<unsigned char>(8 * 6 * 3, 0)};
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};  // column, row
    for (int f = 0; f < 6; ++f) {
        testsupport::Picture face{2, 2, 3, {}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const auto t = faceTexel(f, x, y);
                face.pixels.insert(face.pixels.end(), t.begin(), t.end());
                const size_t at = (size_t(cells[f][1] * 2 + y) * 8 + size_t(cells[f][0] * 2 + x)) * 3;
                std::copy(t.begin(), t.end(), cross.pixels.begin() + long(at));
            }
        ASSERT_TRUE(testsupport::writePng(std::string("data/sky_") + names[f] + ".png", face));
    }
    ASSERT_TRUE(testsupport::writePng("data/cross.png", cross));

    std::vector<Probe> texels, centres, generated;
    std::vector<Demo::BuiltInPicture> environment;
    for (int f = 0; f < 6; ++f) environment.push_back(Demo::environmentFace(f));
    for (int f = 0; f < 6; ++f) {
        std::array<double, 3> mean{};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const auto t = faceTexel(f, x, y);
                texels.push_back({directionOnFace(f, (x + 0.5f) / 2.0f, (y + 0.5f) / 2.0f),
                                  {t[0] / 255.0, t[1] / 255.0, t[2] / 255.0}});
                for (int k = 0; k < 3; ++k) mean[size_t(k)] += t[size_t(k)] / 255.0 / 4.0;
            }
        centres.push_back({directionOnFace(f, 0.5f, 0.5f), mean});
        const Demo::BuiltInPicture& e = environment[size_t(f)];
        for (const auto& xy : {std::pair<int, int>{3, 7}, {40, 22}, {60, 61}}) {
            const uint8_t* t = &e.rgba[(size_t(xy.second) * size_t(e.width) + size_t(xy.first)) * 4];
            generated.push_back({directionOnFace(f, (xy.first + 0.5f) / float(e.width), (xy.second + 0.5f) / float(e.height)),
                                 {t[0] / 255.0, t[1] / 255.0, t[2] / 255.0}});
        }
    }
    // Faces of 4 x 4 in a gradient: at a face's centre its level 0 blends the middle four
    // texels, and textureLod's level 2 (1 x 1) is the mean of all sixteen.
    std::vector<Probe> levels;
    for (int f = 0; f < 6; ++f) {
        testsupport::Picture face{4, 4, 3, {}};
        double mean = 0.0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const unsigned char v = static_cast<unsigned char>(20 * f + 10 * x + 40 * y * y / 3);
                face.pixels.insert(face.pixels.end(), {v, v, v});
                mean += v / 255.0 / 16.0;
            }
        ASSERT_TRUE(testsupport::writePng(std::string("data/big_") + names[f] + ".png", face));
        levels.push_back({directionOnFace(f, 0.5f, 0.5f), {mean, mean, mean}});
    }
    const struct {
        std::vector<std::string> lines;
        const std::vector<Probe>& probes;
        int side;
        const char* lookup;
    } cases[] = {
        {{"Channel0=cube:data/sky_*.png", "Filter0=nearest"}, texels, 2, "texture(iChannel0, d)"},
        {{"Channel0=cube:data/cross.png", "Filter0=nearest"}, texels, 2, "texture(iChannel0, d)"},
        {{"Channel0=cube:data/sky_*.png"}, centres, 2, "texture(iChannel0, d)"},
        {{"Channel0=cube:data/big_*.png"}, levels, 4, "textureLod(iChannel0, d, 2.0)"},
        {{"Channel0=cube:", "Filter0=nearest"}, generated, 64, "texture(iChannel0, d)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines[0] + (c.lines.size() > 1 ? " " + c.lines[1] : ""));
        const std::string file = "fx/cube" + std::to_string(&c - cases) + ".glsl";
        passtest::shader(file, cubeProbeShader(c.probes, c.lookup));
        std::vector<std::string> text = {"Fragment=" + file, "Target=probe",
                                         "Size=" + std::to_string(c.probes.size() + 1) + "x1"};
        text.insert(text.end(), c.lines.begin(), c.lines.end());
        auto pass = makePass(text);
        ASSERT_TRUE(pass->ready());
        render(*pass, {0.5f, 0.02f, 0.0f});
        const bool levels2 = &c.probes == &levels;
        for (size_t i = 0; i < c.probes.size(); ++i) {
            const auto got = passtest::targetTexel(system.get(), "probe", int(i), 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[size_t(k)], c.probes[i].colour[size_t(k)], (levels2 ? 2.01 : 1.01) / 255.0)
                    << "probe " << i << " component " << k;  // two levels, each rounded to bytes
        }
        const auto resolution = passtest::targetTexel(system.get(), "probe", int(c.probes.size()), 0);
        EXPECT_EQ(resolution[0], float(c.side));
        EXPECT_EQ(resolution[1], float(c.side));
        EXPECT_EQ(resolution[2], 1.0f);
    }
    EXPECT_TRUE(problemLines.empty());
    EXPECT_FALSE(testsupport::enabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
}

// Faces that are missing, of two sizes, or a cross of the wrong shape are named with the
// channel, and the channel reads black.
TEST_F(PassCube, FacesThatCannotMakeACubeAreNamedAndReadBlack) {
    for (const char* name : {"px", "nx", "py", "ny", "pz"})
        ASSERT_TRUE(testsupport::writePng(std::string("data/odd_") + name + ".png", testsupport::filled(4, 4, {255, 255, 255})));
    ASSERT_TRUE(testsupport::writePng("data/odd_nz.png", testsupport::filled(8, 8, {255, 255, 255})));
    ASSERT_TRUE(testsupport::writePng("data/flat.png", testsupport::filled(8, 8, {255, 255, 255})));
    passtest::shader("fx/look.glsl", "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel1, vec3(1.0, 0.2, 0.1)); }\n");
    const struct {
        const char* channel;
        const char* says;
    } cases[] = {
        {"cube:data/none_*.png", "data/none_px.png did not load"},
        {"cube:data/odd_*.png", "data/odd_nz.png is 8x8; the faces must be square and of one size"},
        {"cube:data/flat.png", "is 8x8; a cross is 4 square faces wide and 3 high"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        problemLines.clear();
        auto pass = makePass({"Fragment=fx/look.glsl", std::string("Channel1=") + c.channel});
        ASSERT_TRUE(pass->ready());
        passtest::clearTo(0.0f, 1.0f, 0.0f);
        render(*pass, {0.5f, 0.02f, 0.0f});
        passtest::expectPixel(400, 300, 0.0, 0.0, 0.0);
        EXPECT_EQ(reported(std::string("Channel1: ") + c.says), 1);
    }
}

// A pass with Cube=1 draws its six faces with mainCubemap, each pixel given the direction a
// lookup finds it by: read back as cube:buffer:NAME in the direction through any texel's
// centre, it gives what mainCubemap made for that direction. The reader's iChannelResolution
// is the face's size; a pass reading itself as a cube map adds up frame by frame, and its
// faces come back exactly from a saved state.
TEST_F(PassCube, ACubeMapPassDrawsEveryFaceByDirection) {
    passtest::shader("fx/env.glsl",
           "void mainCubemap(out vec4 c, in vec2 p, in vec3 origin, in vec3 dir) {\n"
           "    c = vec4(dir * 0.5 + 0.5, p.x + 10.0 * p.y + 100.0 * length(origin));\n"
           "}\n");
    std::vector<Probe> probes;
    std::vector<float> coords;  // p.x + 10 p.y of each probe's texel
    for (int f = 0; f < 6; ++f)
        for (const auto& xy : {std::pair<int, int>{0, 0}, {7, 2}, {3, 6}}) {
            const auto d = directionOnFace(f, (xy.first + 0.5f) / 8.0f, (xy.second + 0.5f) / 8.0f);
            const double length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
            probes.push_back({d, {d[0] / length * 0.5 + 0.5, d[1] / length * 0.5 + 0.5, d[2] / length * 0.5 + 0.5}});
            coords.push_back((xy.first + 0.5f) + 10.0f * (xy.second + 0.5f));
        }
    passtest::shader("fx/read.glsl", cubeProbeShader(probes));
    auto env = makePass({"Fragment=fx/env.glsl", "Target=env", "Cube=1", "Size=8x8"});
    auto read = makePass({"Fragment=fx/read.glsl", "Channel0=cube:buffer:env", "Filter0=nearest", "Target=probe",
                          "Size=" + std::to_string(probes.size() + 1) + "x1"});
    ASSERT_TRUE(env->ready() && read->ready());
    render(*env, {0.5f, 0.02f, 0.0f});
    render(*read, {0.5f, 0.02f, 0.0f});
    for (size_t i = 0; i < probes.size(); ++i) {
        const auto got = passtest::targetTexel(system.get(), "probe", int(i), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[size_t(k)], probes[i].colour[size_t(k)], 1e-4) << "probe " << i << " component " << k;
        EXPECT_NEAR(got[3], coords[i], 1e-3) << "probe " << i;
    }
    const auto resolution = passtest::targetTexel(system.get(), "probe", int(probes.size()), 0);
    EXPECT_EQ(resolution[0], 8.0f);
    EXPECT_EQ(resolution[1], 8.0f);

    passtest::shader("fx/grow.glsl",
           "void mainCubemap(out vec4 c, in vec2 p, in vec3 origin, in vec3 dir) {\n"
           "    c = texture(iChannel0, dir) + vec4(0.25, 1.0 / 3.0, max(dir.x, 0.0), 0.0);\n"
           "}\n");
    auto grow = makePass({"Fragment=fx/grow.glsl", "Target=grow", "Cube=1", "Size=4x4", "Channel0=self",
                          "Filter0=nearest"});
    auto look = makePass({"Fragment=fx/read.glsl", "Channel0=cube:buffer:grow", "Filter0=nearest", "Target=look",
                          "Size=" + std::to_string(probes.size() + 1) + "x1"});
    ASSERT_TRUE(grow->ready() && look->ready());
    auto frame = [&](int n) {
        render(*grow, {0.1f * float(n), 0.1f, 2.0f});
        render(*look, {0.1f * float(n), 0.1f, 2.0f});
    };
    for (int n = 1; n <= 3; ++n) frame(n);
    const auto third = passtest::targetTexel(system.get(), "look", 0, 0);  // +X, so dir.x > 0
    EXPECT_NEAR(third[0], 0.75f, 1e-6f);
    EXPECT_NEAR(third[1], 1.0f, 1e-5f);
    EXPECT_GT(third[2], 0.0f);
    Demo::StateBytes saved;
    grow->saveState(saved);
    EXPECT_EQ(saved.size(), Demo::ShaderPassEffect::stateBytes(4, 4, 2, false, Demo::BufferFormat::Float, true));
    for (int n = 4; n <= 6; ++n) frame(n);
    std::vector<std::array<float, 4>> played;
    for (size_t i = 0; i < probes.size(); ++i) played.push_back(passtest::targetTexel(system.get(), "look", int(i), 0));
    grow->restoreState(saved);
    for (int n = 4; n <= 6; ++n) frame(n);
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(passtest::targetTexel(system.get(), "look", int(i), 0), played[i]) << "probe " << i;
    EXPECT_TRUE(problemLines.empty());
}

// What cannot make a cube map pass is refused, or read black and named once.
TEST_F(PassCube, CubeMapPassesRefuseWhatCannotWork) {
    passtest::shader("fx/env.glsl", "void mainCubemap(out vec4 c, in vec2 p, in vec3 o, in vec3 d) { c = vec4(1.0); }\n");
    passtest::shader("fx/flat.glsl", "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }\n");
    passtest::shader("fx/show.glsl", "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy); }\n");
    const struct {
        std::vector<std::string> text;
        const char* says;
    } refused[] = {
        {{"Fragment=fx/env.glsl", "Cube=1"}, "Cube=1 makes a Target= a cube map"},
        {{"Fragment=fx/env.glsl", "Cube=1", "Target=e", "Size=8x4"}, "Size= is square"},
        {{"Fragment=fx/env.glsl", "Cube=1", "Target=e", "Size=4096x4096"}, "at most 2048"},
        {{"Fragment=fx/env.glsl", "Cube=yes", "Target=e"}, "expected 1 or 0"},
        {{"Fragment=fx/flat.glsl", "Cube=1", "Target=e"}, "defines mainCubemap"},
        {{"Fragment=fx/flat.glsl", "Channel0=cube:buffer:"}, "needs a name"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.says);
        problemLines.clear();
        auto pass = makePass(c.text);
        EXPECT_FALSE(pass->ready());
        EXPECT_EQ(reported(c.says), 1);
    }
    auto env = makePass({"Fragment=fx/env.glsl", "Cube=1", "Target=env", "Size=4x4"});
    auto wrong = makePass({"Fragment=fx/show.glsl", "Channel0=buffer:env"});
    ASSERT_TRUE(env->ready() && wrong->ready());
    problemLines.clear();
    for (int n = 1; n <= 2; ++n) {
        render(*env, {0.1f * float(n), 0.1f, 0.0f});
        passtest::clearTo(0.0f, 1.0f, 0.0f);
        render(*wrong, {0.1f * float(n), 0.1f, 0.0f});
        passtest::expectPixel(400, 300, 0.0, 0.0, 0.0);
    }
    EXPECT_EQ(reported("Channel0=buffer:env: its pass draws a cube map; read it as cube:buffer:env"), 1);
}
