// Every data file of the shipped show and of the starter show, each with the recipe that makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lamina::assets {

struct AssetOptions {
    std::string soundfont;  // General MIDI soundfont for the music
};

struct Asset {
    std::string path;         // relative to the output directory, '/' separated
    std::string description;  // one line
    std::function<std::vector<uint8_t>(const AssetOptions&)> make;
};

// In the order they are written.
const std::vector<Asset>& showAssets();

// Every data file of the starter show that `lamina new` writes beside its show.toml (the text
// of content/starter/show.toml, starterShowText), from the recipes in content/starter and the
// shipped show's mesh and program generators.
const std::vector<Asset>& starterAssets();
std::string_view starterShowText();

}  // namespace lamina::assets
