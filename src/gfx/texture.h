// One OpenGL 2D texture with its size: loaded from a JPEG or PNG file, or created empty as a
// render target that receives copies of the framebuffer.
//
// Rows: a file image holds its top row at t = 0, a framebuffer copy its bottom screen row;
// flipOnDraw tells the rectangle drawers which kind they draw, so both appear upright.
// A Texture owns its GL name: destroying it deletes the name (gl_names.h), so it is not
// copyable.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Demo {

class Texture {
public:
    // Loads the image file (loadFromFile). A file that cannot be read or decoded leaves
    // glName 0 and a size of 0 x 0; binding it binds the default texture object.
    explicit Texture(const char* path);
    // An empty RGB texture of w x h texels with linear filters, left bound on the active
    // unit. Its texels are undefined until a copy fills them.
    Texture(int w, int h);
    // Deletes glName while the context it was made in is current; virtual so deleting
    // through a base pointer is defined.
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The operations below are virtual, in this order; none checks its arguments.
    virtual void bind();    // enables GL_TEXTURE_2D and binds on the active unit
    virtual void unbind();  // disables GL_TEXTURE_2D; the binding stays
    virtual void setClamp();
    virtual void setRepeat();
    // Multi-pass blurs that draw into the framebuffer's lower-left width x height rectangle
    // and copy it back after each pass. spread is in texels. They leave texturing enabled with
    // this texture bound, lighting and fog off, blending off with (SRC_ALPHA, ONE) set, the
    // clear colour black, depth test on, the modelview matrix selected and the window viewport.
    virtual void radialBlur(int passes, int taps, float spread, float strength);
    virtual void directionalBlur(int passes, int radius, float spread, float strength,
                                 float dirX, float dirY);
    virtual void setViewportAt(int x, int y);
    virtual void setViewport();
    // Copies the framebuffer rectangle at (x, y) of this texture's size into level 0, then
    // restores the full-window viewport.
    virtual void copyFromScreenAt(int x, int y);
    virtual void copyFromScreen();
    virtual void captureAt(int x, int y);
    // Bind on, or disable texturing on, a numbered unit; unit 0 is active again afterwards.
    virtual void bindUnit(int unit);
    virtual void unbindUnit(int unit);
    virtual void setLinearFilter();
    virtual void setMipmapFilter();
    virtual void setNearestFilter();
    // The texture as a rectangle, upright whatever its kind: in normalised device
    // coordinates, or in window pixels from the bottom-left.
    virtual void drawQuad(float x, float y, float w, float h);
    virtual void drawScreenQuad(float x, float y, float w, float h);

    // Level 0 as RGB bytes, bottom row first (texelBytes() of them), and back. For players
    // that keep a render target's contents aside; both leave every GL state as they found it.
    size_t texelBytes() const { return size_t(width) * size_t(height) * 3; }
    void readTexels(std::vector<uint8_t>& texels);
    void writeTexels(const std::vector<uint8_t>& texels);

    // Binds and sets both wrap modes to GL_CLAMP_TO_EDGE: the edge texels repeat outward, so
    // pictures laid side by side (or against a background of their own edge colour) meet
    // without a line. setClamp's GL_CLAMP blends the outermost half texel with the border
    // colour (black) under linear filtering.
    void setClampToEdge();

    // Deletes the texture held so far, then decodes the file and fills glName, width and
    // height; sets flipOnDraw. The extension after the first dot of the whole path picks the
    // decoder (isPngPath).
    void loadFromFile(const char* path);

    uint32_t glName = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool flipOnDraw = false;

private:
    platform::GLContext glContext_ = nullptr;  // the context glName was generated in
};

}  // namespace Demo
