// The GL state a full-screen pass changes while it draws, read before and put back after:
// the program, the draw framebuffer and viewport, blending (switch, factors, equations), the
// depth test, face culling, the alpha test, the scissor test's switch, the active texture
// unit, seamless cube-map filtering, and the binding (1D, 2D or cube map) and the sampler
// object of each texture unit it binds. Main thread, a context current.
#pragma once

#include <vector>

namespace Demo {

struct UnitBinding {
    int unit = 0;
    unsigned int target = 0;  // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
};

class PassGlState {
public:
    // The bindings to keep; set once, before the first save.
    void watch(std::vector<UnitBinding> bindings);
    // Neither allocates.
    void save();
    void restore() const;

    // As saved: where the frame was being drawn.
    int drawFramebuffer() const { return drawFramebuffer_; }
    const int* viewport() const { return viewport_; }
    bool scissorTest() const { return scissorTest_; }

private:
    std::vector<UnitBinding> bindings_;
    std::vector<int> bound_;     // the texture on each watched binding, when saved
    std::vector<int> samplers_;  // the sampler object on each watched unit
    int program_ = 0;
    int drawFramebuffer_ = 0;
    int viewport_[4] = {};
    bool blend_ = false;
    int blendFactors_[4] = {};    // source RGB, destination RGB, source alpha, destination alpha
    int blendEquations_[2] = {};  // RGB, alpha
    bool depthTest_ = false;
    bool cullFace_ = false;
    bool alphaTest_ = false;
    bool scissorTest_ = false;
    bool seamlessCubes_ = false;
    int activeTexture_ = 0;
};

}  // namespace Demo
