// Every data file of the shipped show, each with the recipe that makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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

}  // namespace lamina::assets
