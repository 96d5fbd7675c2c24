/*
 * Saves fixed-function GL state into two flat arrays, one of ints and one of floats, and puts it
 * back. One function, walk, serves both directions: for each item it takes the next slots from a
 * Walker and either fills them from GL or sets GL from them, so capture and apply agree by running
 * the same sequence. capture also records how many slots it used, and read sizes its arrays from
 * those counts. Textures and programs are saved by name only, so they must still exist when apply
 * binds them.
 */
#include "gfx/gl_state_snapshot.h"

#include "platform/gl_api.h"

#include <cassert>

namespace Demo {
namespace {

constexpr int textureUnits = 4;  // the units the effects use
constexpr int lights = 8;
// As listed here, a walk takes 105 ints and 370 floats.
constexpr size_t maxValues = 4096;  // more than one walk reads of either kind

// How many values of each kind a walk reads; the same for every capture of one build.
size_t walkedInts = 0, walkedFloats = 0;

// Switches read and set per context; the texture switches per unit are handled below.
const GLenum switches[] = {
    GL_ALPHA_TEST, GL_BLEND, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST, GL_DITHER, GL_FOG,
    GL_LIGHTING, GL_LINE_SMOOTH, GL_NORMALIZE, GL_POINT_SMOOTH, GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_SMOOTH, GL_RESCALE_NORMAL, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7,
    GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB};
// These belong to the active texture unit, so they are walked inside the unit loop and not with
// the switches above.
const GLenum unitSwitches[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                               GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
const GLenum lightVectors[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION, GL_SPOT_DIRECTION};
const GLenum lightScalars[] = {GL_SPOT_EXPONENT, GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION,
                               GL_LINEAR_ATTENUATION, GL_QUADRATIC_ATTENUATION};
const GLenum materialVectors[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
const GLenum texGenCoords[] = {GL_S, GL_T, GL_R, GL_Q};

// Reads into the snapshot's arrays, or writes back from them, in one fixed order.
class Walker {
public:
    // Keeps references to the caller's arrays, which must outlive it. Reading expects them empty
    // with capacity reserved; writing back expects them at full length.
    Walker(std::vector<int32_t>& ints, std::vector<float>& floats, bool reading)
        : ints_(ints), floats_(floats), reading_(reading) {}

    bool reading() const { return reading_; }
    // Next int slot: appended when reading, taken from the saved values when writing back. Callers
    // hold the reference while later slots are added, so the array must not reallocate.
    int32_t& i() {
        if (reading_) {
            assert(ints_.size() < ints_.capacity() && "the reserve holds the whole walk");
            ints_.push_back(0);
        }
        return ints_[ni_++];
    }
    // The same for a run of count floats. The two kinds advance separately, so only the order
    // within a kind decides which slot an item gets.
    float* f(size_t count) {
        if (reading_) {
            assert(floats_.size() + count <= floats_.capacity() && "the reserve holds the whole walk");
            floats_.resize(floats_.size() + count);
        }
        float* at = &floats_[nf_];
        nf_ += count;
        return at;
    }

private:
    std::vector<int32_t>& ints_;
    std::vector<float>& floats_;
    bool reading_;
    size_t ni_ = 0, nf_ = 0;
};

// The slot is taken before the direction is tested, which keeps both directions in step.
void walkSwitch(Walker& w, GLenum cap) {
    int32_t& on = w.i();
    if (w.reading()) on = glIsEnabled(cap);
    else if (on) glEnable(cap);
    else glDisable(cap);
}

// For state that one integer sets. set is a plain function pointer, so the lambdas passed in
// cannot capture anything.
void walkInt(Walker& w, GLenum name, void (*set)(GLint)) {
    int32_t& value = w.i();
    if (w.reading()) glGetIntegerv(name, &value);
    else set(value);
}

// Reading leaves the matrix mode alone but writing back changes it, so walk has to set the saved
// mode after its last matrix.
void walkMatrix(Walker& w, GLenum mode, GLenum name) {
    float* m = w.f(16);
    if (w.reading()) {
        glGetFloatv(name, m);
    } else {
        glMatrixMode(mode);
        glLoadMatrixf(m);
    }
}

// Each item must take the same slots whichever way the walk runs; a slot taken in only one branch
// of reading() would shift everything after it. Moving or adding an item also changes the layout
// that write stores.
void walk(Walker& w) {
    // Unit-independent switches and values.
    for (GLenum cap : switches) walkSwitch(w, cap);
    {
        int32_t& src = w.i();
        int32_t& dst = w.i();
        if (w.reading()) {
            glGetIntegerv(GL_BLEND_SRC, &src);
            glGetIntegerv(GL_BLEND_DST, &dst);
        } else {
            glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
        }
    }
    walkInt(w, GL_DEPTH_FUNC, [](GLint v) { glDepthFunc(static_cast<GLenum>(v)); });
    walkInt(w, GL_DEPTH_WRITEMASK, [](GLint v) { glDepthMask(static_cast<GLboolean>(v)); });
    walkInt(w, GL_STENCIL_WRITEMASK, [](GLint v) { glStencilMask(static_cast<GLuint>(v)); });
    walkInt(w, GL_SHADE_MODEL, [](GLint v) { glShadeModel(static_cast<GLenum>(v)); });
    walkInt(w, GL_CULL_FACE_MODE, [](GLint v) { glCullFace(static_cast<GLenum>(v)); });
    walkInt(w, GL_FRONT_FACE, [](GLint v) { glFrontFace(static_cast<GLenum>(v)); });
    walkInt(w, GL_FOG_MODE, [](GLint v) { glFogi(GL_FOG_MODE, v); });
    walkInt(w, GL_STENCIL_CLEAR_VALUE, [](GLint v) { glClearStencil(v); });
    {
        int32_t* mask = &w.i();
        // A braced list is evaluated left to right, so the slots are handed out in the order
        // green, blue, alpha.
        int32_t* rest[3] = {&w.i(), &w.i(), &w.i()};
        if (w.reading()) {
            // GL returns these as bytes, so they pass through a local array before being widened
            // into the int slots.
            GLboolean m[4];
            glGetBooleanv(GL_COLOR_WRITEMASK, m);
            *mask = m[0];
            for (int k = 0; k < 3; ++k) *rest[k] = m[k + 1];
        } else {
            glColorMask(static_cast<GLboolean>(*mask), static_cast<GLboolean>(*rest[0]),
                        static_cast<GLboolean>(*rest[1]), static_cast<GLboolean>(*rest[2]));
        }
    }
    {
        int32_t* v[4] = {&w.i(), &w.i(), &w.i(), &w.i()};
        if (w.reading()) {
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            for (int k = 0; k < 4; ++k) *v[k] = viewport[k];
        } else {
            glViewport(*v[0], *v[1], *v[2], *v[3]);
        }
    }
    {
        float* alpha = w.f(1);
        int32_t& func = w.i();
        if (w.reading()) {
            glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
            glGetFloatv(GL_ALPHA_TEST_REF, alpha);
        } else {
            glAlphaFunc(static_cast<GLenum>(func), *alpha);
        }
    }
    {
        float* colour = w.f(4);
        float* normal = w.f(3);
        float* clear = w.f(4);
        float* depth = w.f(1);
        float* fogColour = w.f(4);
        float* fog = w.f(3);  // start, end, density
        float* ambient = w.f(4);
        if (w.reading()) {
            glGetFloatv(GL_CURRENT_COLOR, colour);
            glGetFloatv(GL_CURRENT_NORMAL, normal);
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            glGetFloatv(GL_DEPTH_CLEAR_VALUE, depth);
            glGetFloatv(GL_FOG_COLOR, fogColour);
            glGetFloatv(GL_FOG_START, &fog[0]);
            glGetFloatv(GL_FOG_END, &fog[1]);
            glGetFloatv(GL_FOG_DENSITY, &fog[2]);
            glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        } else {
            // The switches are already restored here, so with GL_COLOR_MATERIAL on this colour
            // also sets the material properties that follow it.
            glColor4fv(colour);
            glNormal3fv(normal);
            glClearColor(clear[0], clear[1], clear[2], clear[3]);
            glClearDepth(depth[0]);
            glFogfv(GL_FOG_COLOR, fogColour);
            glFogf(GL_FOG_START, fog[0]);
            glFogf(GL_FOG_END, fog[1]);
            glFogf(GL_FOG_DENSITY, fog[2]);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        }
    }
    // Materials, front and back.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        for (GLenum name : materialVectors) {
            float* v = w.f(4);
            if (w.reading()) glGetMaterialfv(face, name, v);
            else glMaterialfv(face, name, v);
        }
        float* shininess = w.f(1);
        if (w.reading()) glGetMaterialfv(face, GL_SHININESS, shininess);
        else glMaterialf(face, GL_SHININESS, *shininess);
    }

    // Lights are read in eye coordinates, so they are put back under an identity modelview.
    if (!w.reading()) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Under a modelview that still moved points by -10 in z, a positional light saved at z = -5
    // would come back at z = -15.
    for (int l = 0; l < lights; ++l) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + l);
        for (GLenum name : lightVectors) {
            // GL_SPOT_DIRECTION uses just three of the four floats; the last stays 0.
            float* v = w.f(4);
            if (w.reading()) glGetLightfv(light, name, v);
            else glLightfv(light, name, v);
        }
        for (GLenum name : lightScalars) {
            float* v = w.f(1);
            if (w.reading()) glGetLightfv(light, name, v);
            else glLightf(light, name, *v);
        }
    }

    // Programs.
    for (GLenum target : {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB}) {
        // This is the binding alone; whether the program is in use was settled by the switches at
        // the top.
        int32_t& name = w.i();
        if (w.reading()) glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &name);
        else glBindProgramARB(target, static_cast<GLuint>(name));
    }

    // Texture units: switches, binding, environment, coordinate generation, matrix.
    int32_t& active = w.i();
    int32_t& clientActive = w.i();
    if (w.reading()) {
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &clientActive);
    }
    for (int unit = 0; unit < textureUnits; ++unit) {
        // Done in both directions, since the queries below address the active unit just as the
        // setters do.
        glActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + unit));
        for (GLenum cap : unitSwitches) walkSwitch(w, cap);
        walkInt(w, GL_TEXTURE_BINDING_2D, [](GLint v) { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(v)); });
        {
            int32_t& mode = w.i();
            float* colour = w.f(4);
            if (w.reading()) {
                glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
                glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
            } else {
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
                glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
            }
        }
        for (GLenum coord : texGenCoords) {
            int32_t& mode = w.i();
            if (w.reading()) glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
            else glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
        }
        // Each unit has its own texture matrix, so this must run while the unit is active.
        walkMatrix(w, GL_TEXTURE, GL_TEXTURE_MATRIX);
    }
    {
        // Client arrays switched on per client unit.
        for (int unit = 0; unit < textureUnits; ++unit) {
            // The client unit is selected separately from the active unit and decides which
            // texture coordinate array is meant.
            glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + unit));
            int32_t& on = w.i();
            if (w.reading()) on = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
            else if (on) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY}) {
            int32_t& on = w.i();
            if (w.reading()) on = glIsEnabled(array);
            else if (on) glEnableClientState(array);
            else glDisableClientState(array);
        }
    }
    // After reading, this undoes the loops' unit changes; after writing back, it selects the saved
    // units.
    glActiveTextureARB(static_cast<GLenum>(active));
    glClientActiveTextureARB(static_cast<GLenum>(clientActive));

    // The matrices last (the lights needed an identity modelview), then the selected mode.
    walkMatrix(w, GL_PROJECTION, GL_PROJECTION_MATRIX);
    walkMatrix(w, GL_MODELVIEW, GL_MODELVIEW_MATRIX);
    int32_t& mode = w.i();
    if (w.reading()) glGetIntegerv(GL_MATRIX_MODE, &mode);
    else glMatrixMode(static_cast<GLenum>(mode));
}

}  // namespace

// Needs a current GL context with the ARB multitexture and program calls available.
GlStateSnapshot GlStateSnapshot::capture() {
    GlStateSnapshot snapshot;
    // The walk keeps references into the arrays while it reads: they must not move.
    snapshot.ints.reserve(maxValues);
    snapshot.floats.reserve(maxValues);
    // Reading changes the active units and restores them; matrices are read, not set.
    Walker walker(snapshot.ints, snapshot.floats, true);
    walk(walker);
    // read depends on these counts, so a capture has to come before the first read in a run of the
    // program.
    walkedInts = snapshot.ints.size();
    walkedFloats = snapshot.floats.size();
    return snapshot;
}

void GlStateSnapshot::apply() const {
    // An empty snapshot, such as one left by a failed read, changes nothing.
    if (ints.empty()) return;
    // Walker takes non-const arrays for both directions, so this const method works on copies.
    std::vector<int32_t> i = ints;
    std::vector<float> f = floats;
    Walker walker(i, f, false);
    walk(walker);
}

// Ints go before floats, the order in which read takes them.
void GlStateSnapshot::write(StateWriter& out) const {
    out.write(ints);
    out.write(floats);
}

// With no earlier capture the counts are 0 and the result is false even if the input is good. A
// failure empties both arrays, which turns a later apply into a no-op.
bool GlStateSnapshot::read(StateReader& in) {
    ints.assign(walkedInts, 0);
    floats.assign(walkedFloats, 0.0f);
    in.read(ints);
    in.read(floats);
    if (in.ok() && walkedInts > 0) return true;
    ints.clear();
    floats.clear();
    return false;
}

}  // namespace Demo
