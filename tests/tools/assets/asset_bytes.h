// Test helper: the bytes of one generated file, made once per test run.
#pragma once

#include "assets/asset_set.h"
#include "assets/music.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace assettest {

inline const lamina::assets::Asset* findAsset(const std::string& path) {
    for (const auto& a : lamina::assets::showAssets())
        if (a.path == path) return &a;
    return nullptr;
}

inline std::vector<uint8_t> makeAsset(const std::string& path) {
    const lamina::assets::Asset* asset = findAsset(path);
    if (!asset) {
        ADD_FAILURE() << "no asset " << path;
        return {};
    }
    return asset->make({lamina::assets::defaultSoundfont()});
}

// Cached, for the larger files that several tests read.
inline const std::vector<uint8_t>& assetBytes(const std::string& path) {
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, makeAsset(path)).first;
    return it->second;
}

}  // namespace assettest
