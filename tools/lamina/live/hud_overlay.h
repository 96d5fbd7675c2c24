// The head-up display of `lamina live`: a text panel with a bar strip at the top left, and an
// error banner across the bottom, drawn over the finished frame.
#pragma once

#include <string>
#include <vector>

namespace lamina {

struct HudContent {
    std::vector<std::string> lines;  // the panel's rows, top first
    std::string banner;              // empty: none; drawn in red across the bottom; '\n' starts
                                     // a new line, and long lines wrap at the window's edge
    std::vector<float> bars;         // 0..1 each, a strip of small vertical bars under the lines
};

// What is drawn of the content: all of it with the HUD on; with it off (H) only the banner,
// since hiding the numbers must not hide what failed.
HudContent overlayShown(HudContent content, bool hudOn);

// Text is drawn with cairo ("DejaVu Sans Mono") into a texture that is rendered again only
// when the lines, the banner, the number of bars or the window width change; the bar heights
// are plain GL quads, so a frame whose text is unchanged costs no cairo work and no upload.
// Needs the GL context current for every call, the destructor included.
class HudOverlay {
public:
    HudOverlay() = default;
    ~HudOverlay();  // frees the texture
    HudOverlay(const HudOverlay&) = delete;
    HudOverlay& operator=(const HudOverlay&) = delete;

    // Draws over the current framebuffer, which is `width` x `height` pixels, with alpha
    // blending; an empty content draws nothing. Every piece of GL state it touches (enables,
    // blending, viewport, colour, matrices, texture bindings and active unit, program, pixel
    // store) is as it found it on return.
    void draw(const HudContent& content, int width, int height);

private:
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    bool textChanged(const HudContent& content, int width) const;
    void renderText(const HudContent& content, int width);

    // What the texture holds: the panel at its top left, the banner (width w) under it.
    std::vector<std::string> shownLines;
    std::string shownBanner;
    size_t shownBarCount = 0;
    int shownWidth = -1;
    unsigned int texture = 0;  // GL name; 0 before the first render
    int textureWidth = 0, textureHeight = 0;
    Rect panel;     // screen pixels from the top left; in the texture at (0, 0)
    Rect barStrip;  // screen pixels, inside the panel
    int bannerHeight = 0;  // in the texture at (0, panel.h), screen at the window's bottom
};

}  // namespace lamina
