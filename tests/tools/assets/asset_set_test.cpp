// The list of generated files: everything the player and its scenes open is there, and the
// cheap files come out byte for byte the same on a second run.
#include "asset_bytes.h"

#include <set>

namespace {

using assettest::findAsset;
using assettest::makeAsset;

TEST(AssetSet, NamesEveryFileThePlayerAndTheScenesOpen) {
    const char* required[] = {
        "data/loading.png", "data/load.ogg", "data/sphere.ebr", "data/blockroom.ebr", "data/slime2.ebr",
        "data/skydome.ebr", "data/bands.ebr", "data/tgtunnel.ebr", "data/phong.jpg", "data/phong4.jpg",
        "data/sand.jpg", "data/3.jpg", "data/3q.jpg", "data/3d.jpg", "data/bigpart.jpg", "data/fraktal.jpg",
        "data/glossmap.jpg", "data/pingviner.jpg", "data/paintbrush.jpg", "data/red.jpg", "data/red2.jpg",
        "data/fjell1.jpg", "data/fjell2.jpg", "data/fjell3.jpg", "data/fjell4.jpg", "data/fjell5.jpg",
        "data/fjell6.jpg", "data/fjell7.jpg", "data/fjell8.jpg", "data/fur.png", "data/fin.png",
        "data/fractaloverlay1.png", "data/design/dastomel.png", "data/design/velmarislogo.png",
        "data/design/typo.png", "data/design/fractal.png", "data/design/credits1.png",
        "data/design/credits2.png", "data/design/credits3.png", "data/design/credits4.png",
        "data/soundtrack.ogg", "data/soundtrack.mid"};
    // EXPECT rather than ASSERT, so one run lists every missing path.
    for (const char* path : required) EXPECT_NE(findAsset(path), nullptr) << path;
}

TEST(AssetSet, PathsAreUniqueAndRelative) {
    std::set<std::string> seen;
    for (const auto& a : lamina::assets::showAssets()) {
        // insert returns false in second when the path is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(seen.insert(a.path).second) << "twice: " << a.path;
        // With start position 0, rfind can match only at the very beginning, so this is a prefix
        // test: "x/data/a" gives npos and fails.
        EXPECT_EQ(a.path.rfind("data/", 0), 0u) << a.path;
        // Refuses two dots in a row anywhere in the path, so no entry can climb out of data/.
        EXPECT_EQ(a.path.find(".."), std::string::npos) << a.path;
        EXPECT_FALSE(a.description.empty()) << a.path;
    }
}

TEST(AssetSet, SecondRunGivesTheSameBytes) {
    // Every kind of generator except the full audio renders (the music test checks an excerpt).
    const char* paths[] = {"data/sphere.ebr",         "data/blockroom.ebr", "data/slime2.ebr",
                           "data/tgtunnel.ebr",       "data/bands.ebr",     "data/phong4.jpg",
                           "data/3d.jpg",             "data/sand.jpg",      "data/pingviner.jpg",
                           "data/fur.png",            "data/fin.png",       "data/design/credits4.png",
                           "data/design/dastomel.png", "data/programs/bend.vp", "data/soundtrack.mid"};
    for (const char* path : paths) {
        // Calls makeAsset, not assetBytes: the cached helper would hand back the same vector both
        // times and the comparison would prove nothing.
        const std::vector<uint8_t> first = makeAsset(path);
        // makeAsset returns an empty vector for an unknown path, and two empty vectors compare
        // equal, so emptiness has to be ruled out before the comparison.
        ASSERT_FALSE(first.empty()) << path;
        EXPECT_EQ(first, makeAsset(path)) << path;
    }
}

}  // namespace
