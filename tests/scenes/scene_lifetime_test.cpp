// Deleting a scene frees everything it made. The C++ allocations of this program are counted
// (operator new and delete are replaced below), so a scene that keeps a mesh, a texture or its
// simulation after it is deleted leaves the count higher, and one that frees twice aborts.
#include "scenes/bands_scene.h"
#include "scenes/credits_scene.h"
#include "support/scene_fixtures.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long> liveAllocations{0};

}  // namespace

// The array and nothrow forms reach these through the library's defaults.
void* operator new(std::size_t size) {
    void* p = std::malloc(size > 0 ? size : 1);
    if (!p) throw std::bad_alloc();
    ++liveAllocations;
    return p;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    --liveAllocations;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

using namespace scenetest;

namespace {

// Every file the six scenes read, so that no load reports anything: one small sphere for all
// the meshes and one grey picture for all the images.
void writeSceneData() {
    const char* const meshes[] = {"data/sphere.ebr", "data/blockroom.ebr", "data/slime2.ebr",
                                  "data/tgtunnel.ebr", "data/bands.ebr", "data/skydome.ebr"};
    for (const char* mesh : meshes) writeMesh(mesh, sphere(20.0f, 8, 6));
    const char* const pictures[] = {
        "data/design/dastomel.png", "data/phong4.jpg", "data/sand.jpg", "data/fur.png",
        "data/fin.png", "data/fractaloverlay1.png", "data/design/velmarislogo.png", "data/3.jpg",
        "data/red.jpg", "data/red2.jpg", "data/paintbrush.jpg", "data/fjell1.jpg",
        "data/fjell2.jpg", "data/fjell3.jpg", "data/fjell4.jpg", "data/fjell5.jpg",
        "data/fjell6.jpg", "data/fjell7.jpg", "data/fjell8.jpg", "data/phong.jpg",
        "data/pingviner.jpg", "data/bigpart.jpg", "data/fraktal.jpg", "data/glossmap.jpg",
        "data/design/typo.png", "data/design/fractal.png", "data/design/credits1.png",
        "data/design/credits2.png", "data/design/credits3.png", "data/design/credits4.png",
        "data/3q.jpg", "data/3d.jpg"};
    for (const char* picture : pictures) writePicture(picture, {128, 128, 128});
}

// The fractal scenes on a coarse grid, built in milliseconds.
const Demo::JuliaSurfaceSettings coarseSurface{7, 24, 0.0f, 1};

std::unique_ptr<Demo::Effect> fromFactory(int id) {
    return std::unique_ptr<Demo::Effect>(Demo::createEffect(id));
}

struct SceneCase {
    const char* name;
    std::function<std::unique_ptr<Demo::Effect>()> make;
};

// The six scenes, made as the loader makes them (the fractal ones on the coarse grid).
std::vector<SceneCase> sceneCases() {
    Demo::registerSceneEffectTypes();
    return {
        {"ripple pool", [] { return fromFactory(62); }},
        {"fur sphere", [] { return fromFactory(64); }},
        {"slime paint", [] { return fromFactory(65); }},
        {"cloth", [] { return fromFactory(66); }},
        {"bands", [] { return std::make_unique<Demo::BandsScene>(coarseSurface); }},
        {"credits", [] { return std::make_unique<Demo::CreditsScene>(coarseSurface); }},
    };
}

// One load, frame and reload of a scene, as `lamina live` does it.
void runOnce(const SceneCase& c, Demo::System* system) {
    float params[100] = {};
    std::unique_ptr<Demo::Effect> scene = c.make();
    ASSERT_TRUE(scene);
    scene->system = system;
    scene->init("");
    scene->update(params, 1.0f, 0.016f, 0.0f, 30.0f);
    scene->render(params, 1.0f, 0.016f, 0.0f, 30.0f);
}

// The process's resident set in KiB, from /proc/self/status.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    ADD_FAILURE() << "no VmRSS in /proc/self/status";
    return 0;
}

}  // namespace

// Each scene is made, initialised, updated, drawn and deleted three times. The first two
// rounds warm up the driver (it builds its shaders on first use); the third must give back
// every allocation it takes, and every scene every GL name it made.
class SceneLifetime : public SceneTest {};

TEST_F(SceneLifetime, DeletedScenesFreeWhatTheyMade) {
    writeSceneData();
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(c.name);
        const testsupport::GLNames names = testsupport::liveGLNames();
        long before = 0;
        for (int round = 0; round < 3; ++round) {
            before = liveAllocations;
            runOnce(c, system.get());
        }
        EXPECT_EQ(liveAllocations - before, 0);
        EXPECT_EQ(testsupport::liveGLNames(), names);
        EXPECT_EQ(firstGlError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_TRUE(messages().empty());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif
#else
constexpr bool addressSanitized = false;
#endif

// What the C++ count cannot see: texture storage and display lists live in the driver's own
// allocations. Ten reloads of every scene warm up the allocator and the driver (the resident
// set grows by about 4 MiB over them, then moves by up to about 1.6 MiB either way); twenty
// more must leave it within 4 MiB of where the tenth left it. A reload that kept its GL names
// would add about 500 KiB each, 10 MiB in all.
TEST_F(SceneLifetime, ReloadingEveryScene30TimesKeepsResidentMemoryFlat) {
    if (addressSanitized)
        GTEST_SKIP() << "AddressSanitizer keeps freed memory aside, so the resident set says "
                        "nothing here; LeakSanitizer checks this build instead";
    writeSceneData();
    const std::vector<SceneCase> cases = sceneCases();
    long warm = 0;
    for (int round = 1; round <= 30; ++round) {
        for (const SceneCase& c : cases) runOnce(c, system.get());
        if (round == 10) warm = residentKiB();
    }
    const long growth = residentKiB() - warm;
    RecordProperty("residentGrowthKiB", static_cast<int>(growth));
    EXPECT_LT(growth, 4096) << "KiB grown over 20 reloads, from " << warm << " KiB";
    EXPECT_EQ(firstGlError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(messages().empty());
}
