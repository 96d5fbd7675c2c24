// The pictures decode with libpng and libjpeg at the sizes and with the alpha their scenes use.
#include "asset_bytes.h"

#include "assets/image_codec.h"
#include "assets/pictures.h"

#include <cmath>

namespace {

using namespace lamina::assets;

std::optional<Image> decodeAsset(const std::string& path) {
    const std::vector<uint8_t>& bytes = assettest::assetBytes(path);
    return path.substr(path.size() - 4) == ".png" ? decodePng(bytes) : decodeJpeg(bytes);
}

TEST(Pictures, DecodeAtTheirSizes) {
    const struct {
        const char* path;
        int width, height, channels;
    } cases[] = {
        {"data/loading.png", 800, 600, 3},         {"data/phong.jpg", 256, 256, 3},
        {"data/phong4.jpg", 256, 256, 3},          {"data/3.jpg", 256, 256, 3},
        {"data/3q.jpg", 256, 256, 3},              {"data/3d.jpg", 512, 512, 3},
        {"data/bigpart.jpg", 256, 256, 3},         {"data/red.jpg", 256, 256, 3},
        {"data/red2.jpg", 256, 256, 3},            {"data/sand.jpg", 512, 512, 3},
        {"data/fraktal.jpg", 512, 512, 3},         {"data/glossmap.jpg", 512, 512, 3},
        {"data/pingviner.jpg", 512, 512, 3},       {"data/paintbrush.jpg", 256, 256, 3},
        {"data/fjell1.jpg", 512, 512, 3},          {"data/fjell8.jpg", 512, 512, 3},
        {"data/fur.png", 256, 256, 4},             {"data/fin.png", 256, 256, 4},
        {"data/fractaloverlay1.png", 512, 512, 4}, {"data/design/dastomel.png", 512, 512, 4},
        {"data/design/velmarislogo.png", 512, 512, 4}, {"data/design/typo.png", 512, 512, 4},
        {"data/design/fractal.png", 512, 512, 4},  {"data/design/credits1.png", 512, 512, 4},
        {"data/design/credits2.png", 512, 512, 4}, {"data/design/credits3.png", 512, 512, 4},
        {"data/design/credits4.png", 512, 512, 4}, {"data/glow.png", 256, 256, 4},
        {"data/title.png", 512, 512, 4},           {"data/marble.jpg", 256, 256, 3},
    };
    for (const auto& c : cases) {
        const std::optional<Image> image = decodeAsset(c.path);
        ASSERT_TRUE(image.has_value()) << c.path;
        EXPECT_EQ(image->width, c.width) << c.path;
        EXPECT_EQ(image->height, c.height) << c.path;
        EXPECT_EQ(image->channels, c.channels) << c.path;
    }
}

TEST(Pictures, EveryPictureDecodesAndTexturesArePowersOfTwo) {
    auto powerOfTwo = [](int n) { return n >= 64 && (n & (n - 1)) == 0; };
    int pictures = 0;
    for (const auto& asset : showAssets()) {
        const std::string& path = asset.path;
        const std::string ext = path.substr(path.size() - 4);
        if (ext != ".png" && ext != ".jpg") continue;
        ++pictures;
        const std::optional<Image> image = decodeAsset(path);
        ASSERT_TRUE(image.has_value()) << path;
        if (path == "data/loading.png") continue;  // drawn over the whole window, not tiled
        EXPECT_TRUE(powerOfTwo(image->width) && powerOfTwo(image->height)) << path;
    }
    EXPECT_GE(pictures, 34);
}

TEST(Pictures, AlphaPicturesHaveClearAndSolidTexels) {
    for (const char* path : {"data/fur.png", "data/fin.png", "data/design/dastomel.png", "data/design/typo.png",
                             "data/design/credits1.png", "data/design/credits4.png"}) {
        const std::optional<Image> image = decodeAsset(path);
        ASSERT_TRUE(image.has_value()) << path;
        size_t clear = 0, solid = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const uint8_t a = image->at(x, y)[3];
                clear += a == 0;
                solid += a == 255;
            }
        EXPECT_GT(clear, 100u) << path;
        EXPECT_GT(solid, 100u) << path;
    }
}

TEST(Pictures, AddedLogoIsBlackWhereClear) {
    // The fur scene adds its logo with blending (one, one): uncovered texels must add nothing.
    const std::optional<Image> image = decodeAsset("data/design/dastomel.png");
    ASSERT_TRUE(image.has_value());
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const uint8_t* p = image->at(x, y);
            if (p[3] == 0) {
                ASSERT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
            }
        }
}

TEST(Pictures, PanoramaTilesJoinWithoutASeam) {
    // Across each join the picture changes no more than between neighbouring columns inside a
    // tile.
    std::vector<Image> tiles;
    for (int k = 1; k <= 8; ++k) {
        std::optional<Image> tile = decodeAsset("data/fjell" + std::to_string(k) + ".jpg");
        ASSERT_TRUE(tile.has_value());
        tiles.push_back(*tile);
    }
    auto columnDifference = [](const Image& a, int xa, const Image& b, int xb) {
        double sum = 0;
        for (int y = 0; y < a.height; ++y)
            for (int c = 0; c < 3; ++c) sum += std::abs(a.at(xa, y)[c] - b.at(xb, y)[c]);
        return sum / (a.height * 3);
    };
    double inside = 0;
    int samples = 0;
    for (const Image& tile : tiles)
        for (int x = 7; x < 504; x += 8, ++samples) inside += columnDifference(tile, x, tile, x + 1);
    inside /= samples;
    for (int k = 0; k + 1 < 8; ++k)
        EXPECT_LT(columnDifference(tiles[static_cast<size_t>(k)], 511, tiles[static_cast<size_t>(k) + 1], 0), 2.5 * inside + 1.0)
            << "between tiles " << k + 1 << " and " << k + 2;
    // And the first and last tiles are not the same picture: the strip does not repeat.
    EXPECT_GT(columnDifference(tiles[0], 100, tiles[7], 100), 2.0);
}

TEST(Pictures, PanoramaTopRowsAreTheFlatZenithColour) {
    // The show draws the rows above the tiles in this colour, so the sky goes on without an edge.
    for (int k = 1; k <= 8; ++k) {
        const std::optional<Image> tile = decodeAsset("data/fjell" + std::to_string(k) + ".jpg");
        ASSERT_TRUE(tile.has_value());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < tile->width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(tile->at(x, y)[c], panoramaZenith[c], 2) << "tile " << k << " at " << x << "," << y;
    }
}

TEST(Pictures, SphereMapsAreRound) {
    // A lit sphere: the centre is lit, and for the glowing sprites the corners are black.
    for (const char* path : {"data/phong.jpg", "data/phong4.jpg"}) {
        const std::optional<Image> image = decodeAsset(path);
        ASSERT_TRUE(image.has_value());
        const uint8_t* corner = image->at(2, 2);
        EXPECT_LT(corner[0] + corner[1] + corner[2], 30) << path;
        int brightest = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const uint8_t* p = image->at(x, y);
                brightest = std::max(brightest, p[0] + p[1] + p[2]);
            }
        EXPECT_GT(brightest, 600) << path;
    }
}

}  // namespace
