#include "assets/asset_set.h"

#include "assets/content.h"
#include "assets/ebr_format.h"
#include "assets/image_codec.h"
#include "assets/meshes.h"
#include "assets/music.h"
#include "assets/ogg_vorbis.h"
#include "assets/pictures.h"
#include "assets/score.h"
#include "assets/typography.h"

namespace lamina::assets {

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int jpegQuality = 92;

Asset mesh(std::string path, std::string description, Mesh (*build)()) {
    return {std::move(path), std::move(description), [build](const AssetOptions&) { return writeEbr(build()); }};
}

Asset jpeg(std::string path, std::string description, Image (*paint)()) {
    return {std::move(path), std::move(description),
            [paint](const AssetOptions&) { return encodeJpeg(paint(), jpegQuality); }};
}

Asset png(std::string path, std::string description, Image (*paint)()) {
    return {std::move(path), std::move(description), [paint](const AssetOptions&) { return encodePng(paint()); }};
}

Asset sphere(const std::string& path, std::string description) {
    return {path, std::move(description),
            [path](const AssetOptions&) { return encodeJpeg(sphereMap(path), jpegQuality); }};
}

Asset typography(const std::string& path, std::string description, const std::string& recipe = "credits.toml") {
    return {path, std::move(description), [path, recipe](const AssetOptions&) {
                const Image image = typographyPicture(path, recipe);
                return image.channels == 3 && path.size() > 4 && path.substr(path.size() - 4) == ".jpg"
                           ? encodeJpeg(image, jpegQuality)
                           : encodePng(image);
            }};
}

Asset program(const std::string& path, std::string description, const std::string& recipe) {
    return {path, std::move(description), [recipe](const AssetOptions&) {
                const std::string_view text = contentText(recipe);
                return Bytes(text.begin(), text.end());
            }};
}

Asset music(std::string path, std::string description, std::string recipe) {
    return {std::move(path), std::move(description), [recipe](const AssetOptions& options) {
                const CompiledScore score = compileScore(recipe);
                return encodeOggVorbis(renderScore(score, options.soundfont), audioRate, score.render.quality);
            }};
}

// The eight tiles are painted together; each asset takes its own.
Bytes mountainTile(int k) {
    static std::vector<Bytes> tiles;
    if (tiles.empty())
        for (const Image& tile : mountainTiles()) tiles.push_back(encodeJpeg(tile, jpegQuality));
    return tiles[static_cast<size_t>(k)];
}

std::vector<Asset> buildList() {
    std::vector<Asset> list;
    // Start-up.
    list.push_back(typography("data/loading.png", "loading picture, 800 x 600: the layered emblem and the title"));
    list.push_back(music("data/load.ogg", "loading tune: a quiet pad and music-box loop", "load_tune.toml"));
    // Meshes of the scenes.
    list.push_back(mesh("data/sphere.ebr", "fur sphere, radius 30, seamless", furSphereMesh));
    list.push_back(mesh("data/blockroom.ebr", "room of extruded blocks, seen from inside", blockRoomMesh));
    list.push_back(mesh("data/slime2.ebr", "lobed slime blob", slimeBlobMesh));
    list.push_back(mesh("data/skydome.ebr", "sky sphere of radius 100, seen from inside", skyDomeMesh));
    list.push_back(mesh("data/bands.ebr", "armillary of closed rings and arcs", bandsMesh));
    list.push_back(mesh("data/tgtunnel.ebr", "ribbed tunnel along y from -200 to 0, radius 15", tunnelMesh));
    // Sphere maps.
    for (const std::string& file : sphereMapFiles()) list.push_back(sphere(file, "sphere map (see spheremaps.toml)"));
    // Textures.
    list.push_back(jpeg("data/sand.jpg", "sand, 512, tiles", sandTexture));
    list.push_back(jpeg("data/fraktal.jpg", "Mandelbrot detail, 512", fraktalPicture));
    list.push_back(jpeg("data/glossmap.jpg", "glossy sheen, 512", glossTexture));
    list.push_back(jpeg("data/pingviner.jpg", "penguins on an ice floe, 512", penguinPicture));
    list.push_back(jpeg("data/paintbrush.jpg", "brush dab mask, 256", paintbrushMask));
    for (int k = 0; k < 8; ++k)
        list.push_back({"data/fjell" + std::to_string(k + 1) + ".jpg",
                         "mountain panorama at dusk, tile " + std::to_string(k + 1) + " of 8",
                         [k](const AssetOptions&) { return mountainTile(k); }});
    list.push_back(png("data/fur.png", "fur strands seen end-on, RGBA, tiles", furTexture));
    list.push_back(png("data/fin.png", "fur strands from the side, RGBA", finTexture));
    list.push_back(png("data/fractaloverlay1.png", "Julia set with alpha, 512", fractalOverlay));
    // Logos and credits.
    for (const std::string& file : typographyFiles())
        if (file != "data/loading.png") list.push_back(typography(file, "text picture (see credits.toml)"));
    // Extras for the primitive effects.
    list.push_back(mesh("data/torus.ebr", "torus, radius 1, tube 0.35", torusMesh));
    list.push_back(mesh("data/knot.ebr", "trefoil knot tube, about 2 across", knotMesh));
    list.push_back(mesh("data/laminae.ebr", "emblem: nine stacked, turning plates", laminaeMesh));
    list.push_back(png("data/glow.png", "soft white glow sprite, RGBA 256", glowSprite));
    list.push_back(jpeg("data/marble.jpg", "veined marble, 256, tiles", marbleTexture));
    list.push_back(program("data/programs/bend.vp", "ARB vertex program: bend, twist, wave, swell, lit",
                           "programs/bend.vp"));
    list.push_back(program("data/programs/rim.fp", "ARB fragment program: tinted colour with a rim glow",
                           "programs/rim.fp"));
    list.push_back(program("data/programs/tint.fp", "ARB fragment program: tinted texture with a rim glow",
                           "programs/tint.fp"));
    // The soundtrack.
    list.push_back({"data/soundtrack.mid", "the score as a Standard MIDI File",
                    [](const AssetOptions&) { return compileScore("soundtrack.toml").midi; }});
    list.push_back(music("data/soundtrack.ogg", "the soundtrack, rendered from soundtrack.mid", "soundtrack.toml"));
    return list;
}

std::vector<Asset> buildStarterList() {
    const std::string score = "starter/score.toml";
    return {
        typography("data/title.png", "the title, RGBA 512 x 256 (see starter/title.toml)", "starter/title.toml"),
        // The players show these two before they load demo.demo.
        typography("data/loading.png", "loading picture, 800 x 600: the title and the word loading", "starter/title.toml"),
        music("data/load.ogg", "loading tune: the shipped show's quiet pad and music-box loop", "load_tune.toml"),
        mesh("data/knot.ebr", "trefoil knot tube, about 2 across", knotMesh),
        program("data/programs/bend.vp", "ARB vertex program: bend, twist, wave, swell, lit", "programs/bend.vp"),
        program("data/programs/rim.fp", "ARB fragment program: tinted colour with a rim glow", "programs/rim.fp"),
        program("data/shaders/backdrop.glsl", "GLSL pass in Shadertoy's form: the backdrop",
                "starter/shaders/backdrop.glsl"),
        {"data/music.mid", "the score as a Standard MIDI File",
         [score](const AssetOptions&) { return compileScore(score).midi; }},
        music("data/music.ogg", "the music, rendered from music.mid", score),
    };
}

}  // namespace

const std::vector<Asset>& showAssets() {
    static const std::vector<Asset> list = buildList();
    return list;
}

const std::vector<Asset>& starterAssets() {
    static const std::vector<Asset> list = buildStarterList();
    return list;
}

std::string_view starterShowText() { return contentText("starter/show.toml"); }

}  // namespace lamina::assets
