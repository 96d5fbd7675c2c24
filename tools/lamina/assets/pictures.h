// The show's procedural pictures: sphere maps, textures, the mountain panorama, the penguins.
#pragma once

#include "assets/image_codec.h"

#include <string>
#include <vector>

namespace lamina::assets {

// Sphere maps (lit-sphere pictures) from the recipes of spheremaps.toml, by output path.
// Row 0 of a file picture is texture coordinate t = 0, which sphere mapping gives to reflections
// pointing down; the pictures are painted that way, so they look upside down in a viewer and
// the right way up on screen.
std::vector<std::string> sphereMapFiles();
Image sphereMap(const std::string& file);

Image sandTexture();              // 512, tiles seamlessly
Image glossTexture();             // 512, soft diagonal sheen
Image fraktalPicture();           // 512, a coloured Mandelbrot detail
Image penguinPicture();           // 512, penguins on the ice
Image paintbrushMask();           // 256, one white brush dab on black
std::vector<Image> mountainTiles();  // eight 512 x 512 tiles of one 4096 x 512 panorama
// The panorama's sky in its top rows, one flat 8-bit colour: the tiles are 512 high on the
// 600-row screen, and the show clears to this colour behind them, so the sky goes on above.
constexpr unsigned char panoramaZenith[3] = {6, 9, 28};
Image furTexture();               // 256 RGBA, strand cross-sections (alpha), tiles seamlessly
Image finTexture();               // 256 RGBA, strands growing from the top row (alpha)
Image fractalOverlay();           // 512 RGBA, a Julia set with alpha
Image glowSprite();               // 256 RGBA, a soft white radial glow
Image marbleTexture();            // 256, veined stone, tiles seamlessly

}  // namespace lamina::assets
