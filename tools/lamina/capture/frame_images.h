// Still pictures of captured frames: one PNG per frame, and a labelled contact sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lamina {

// Writes tightly packed RGB rows, bottom row first (as glReadPixels gives them), as an 8-bit
// RGB PNG, through AtomicOutput. False with one line naming the path in `error` when it cannot
// be written.
bool writePngFrame(const std::string& path, const uint8_t* rgbBottomUp, int width, int height,
                   std::string& error);

// A grid of thumbnails, each labelled (with its demo time, say), written as one PNG.
class ContactSheet {
public:
    ContactSheet(int columns, int thumbnailWidth);
    void add(const uint8_t* rgbBottomUp, int width, int height, const std::string& label);
    // Through AtomicOutput; false with `error` set (an empty sheet is not written).
    bool write(const std::string& path, std::string& error) const;
    size_t size() const { return thumbnails.size(); }
    const std::string& label(size_t i) const { return thumbnails.at(i).label; }

private:
    struct Thumbnail {
        std::vector<uint32_t> argb;  // top row first, thumbnailWidth x thumbnailHeight
        std::string label;
    };
    int columns;
    int thumbnailWidth;
    int thumbnailHeight = 0;
    std::vector<Thumbnail> thumbnails;
};

}  // namespace lamina
