// Small image files written by the tests themselves.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// An 8-bit picture, rows top first, `components` bytes per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    int components = 3;  // 1 grey, 3 RGB, 4 RGBA (PNG); 1, 3 or 4 = CMYK (JPEG)
    std::vector<unsigned char> pixels;
};

// A picture whose top half has colour `top` and bottom half `bottom` (components 3 or 4).
Picture twoBands(int width, int height, std::vector<unsigned char> top,
                 std::vector<unsigned char> bottom);
Picture filled(int width, int height, std::vector<unsigned char> colour);

bool writePng(const std::string& path, const Picture& picture);
bool writeJpeg(const std::string& path, const Picture& picture, int quality = 100);
bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readBytes(const std::string& path);

// A fresh empty directory under the system's temporary directory, without dots in its path.
std::string freshDirectory(const std::string& name);

}  // namespace testsupport
