// The images of Bonzomatic's compute variant: a source that declares
//     layout(r32ui) uniform coherent uimage2D computeTex[3];
//     layout(r32ui) uniform coherent uimage2D computeTexBack[3];
// writes this frame into computeTex (image units 0 to 2, cleared to zero before the frame,
// so atomic adds start from nothing) and reads last frame's from computeTexBack (units 3 to
// 5). Two sets of three r32ui images of the pass's size take turns. Main thread, a context
// current.
#pragma once

#include "base/state_bytes.h"
#include "shaders/owned_gl_objects.h"

namespace Demo {

constexpr int computeImageCount = 3;
constexpr int computeFrontUnit = 0;  // computeTex[i] is on image unit computeFrontUnit + i
constexpr int computeBackUnit = 3;   // computeTexBack[i] on computeBackUnit + i

class ComputeImages {
public:
    // Makes both sets width x height, zero, unless they are that size already. True when it
    // made them.
    bool resize(int width, int height);
    // Both sets zero (an event that starts again).
    void clear();
    // Clears the front set and binds the front set to units 0..2 and the back set to 3..5,
    // read-write. Call before drawing.
    void bindForFrame();
    // After drawing: makes the image writes visible and turns the sets over.
    void finishFrame();

    // The turn and every image's values, and back; restoreState remakes the images at the
    // saved size. False, with nothing changed, when the bytes are not what saveState wrote.
    void saveState(StateWriter& out) const;
    bool restoreState(StateReader& in);
    // The bytes saveState writes for images of width x height (0 x 0: none made yet).
    static size_t stateBytes(int width, int height);

private:
    int width_ = 0;
    int height_ = 0;
    int front_ = 0;  // which set is computeTex this frame
    OwnedTexture images_[2][computeImageCount];
};

}  // namespace Demo
