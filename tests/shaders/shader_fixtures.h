// Shader files written by the tests themselves.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace shadertest {

// Writes text to dir/name, making the folders on the way; returns the path.
inline std::string writeShader(const std::string& dir, const std::string& name,
                               const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

}  // namespace shadertest
