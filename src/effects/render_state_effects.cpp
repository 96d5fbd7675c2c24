#include "effects/render_state_effects.h"

#include "gfx/projection.h"
#include "gfx/sphere_map.h"
#include "platform/gl_api.h"
#include "shell/gl_window.h"

namespace Demo {
namespace {

constexpr int lightCount = 8;

// A light number outside 0..7 would name some other GL enum, so it switches nothing.
bool lightEnum(float number, GLenum& light) {
    int n = truncToInt(number);
    if (n < 0 || n >= lightCount) return false;
    light = GL_LIGHT0 + static_cast<GLenum>(n);
    return true;
}

void setLight(GLenum light, const float ambient[4], const float diffuse[4],
              const float specular[4], const float position[4], float constant, float linear,
              float quadratic) {
    glLightf(light, GL_CONSTANT_ATTENUATION, constant);
    glLightf(light, GL_LINEAR_ATTENUATION, linear);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic);
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightfv(light, GL_POSITION, position);  // transformed by the current modelview
}

// The aspect is divided in float, then widened.
void perspective(float fovy, float aspectX, float aspectY, float zNear, float zFar) {
    loadPerspective(fovy, static_cast<double>(aspectX / aspectY), zNear, zFar);
    glLoadIdentity();
}

}  // namespace

void clearColour(float* p) {
    glClearColor(p[0], p[1], p[2], p[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void clearDepth(float* p) {
    glClearDepth(p[0]);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void clearStencil(float* p) {
    glClearStencil(truncToInt(p[0]));
    glClear(GL_STENCIL_BUFFER_BIT);
}

void clearAll(float* p) {
    glClearColor(p[0], p[1], p[2], p[3]);
    glClearDepth(p[4]);
    glClearStencil(truncToInt(p[5]));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Zero sizes and aspect terms are replaced by the base values inside the event's own
// parameters, so the replacement persists into later frames unless an animator writes there.
void viewportPerspective(float* p) {
    if (truncToInt(p[2]) == 0) p[2] = static_cast<float>(baseWidth);
    if (truncToInt(p[3]) == 0) p[3] = static_cast<float>(baseHeight);
    if (truncToInt(p[5]) == 0) p[5] = baseAspectX;
    if (truncToInt(p[6]) == 0) p[6] = baseAspectY;
    glViewport(truncToInt(p[0]), truncToInt(p[1]), truncToInt(p[2]), truncToInt(p[3]));
    perspective(p[4], p[5], p[6], p[7], p[8]);
}

// Leaves lighting, texturing, texture-coordinate generation, programs, clear values and the
// blend function alone; leaves the modelview matrix selected and set to the identity.
void resetRenderState(float* p) {
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glColorMask(1, 1, 1, 1);
    glDepthMask(1);
    glStencilMask(0);
    glViewport(0, 0, baseWidth, baseHeight);
    perspective(45.0f, baseAspectX, baseAspectY, 1.0f, 10000.0f);
    for (int i = 0; i < lightCount; ++i) glDisable(GL_LIGHT0 + i);
    glEnable(GL_LIGHT0);
    const float ambient[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    // w = 1: a positional light at (100, 100, 100), like the other lights of the script.
    const float position[4] = {100, 100, 100, 1};
    setLight(GL_LIGHT0, ambient, white, white, position, 1, 0, 0);
    resetMaterial(p);
}

void colourWritesOn(float*) { glColorMask(1, 1, 1, 1); }
void colourWritesOff(float*) { glColorMask(0, 0, 0, 0); }

void blendOn(float*) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
void blendOff(float*) { glDisable(GL_BLEND); }

// The position's w is p[4], the ambient red: 0 makes the light directional.
void lightOn(float* p) {
    GLenum light;
    glEnable(GL_LIGHTING);
    if (!lightEnum(p[0], light)) return;
    glEnable(light);
    const float ambient[4] = {p[4], p[5], p[6], 1};
    const float diffuse[4] = {p[7], p[8], p[9], 1};
    const float specular[4] = {p[10], p[11], p[12], 1};
    const float position[4] = {p[1], p[2], p[3], p[4]};
    setLight(light, ambient, diffuse, specular, position, p[13], p[14], p[15]);
}

// Lighting itself stays enabled.
void lightOff(float* p) {
    GLenum light;
    if (lightEnum(p[0], light)) glDisable(light);
}

void setMaterial(float* p) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, p + 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, p + 4);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, p + 8);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, p + 12);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, p[16]);
}

void resetMaterial(float*) {
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    const float black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

void texturingOff(float*) { glDisable(GL_TEXTURE_2D); }
void sphereMapOn(float*) { enableSphereMap(); }
void sphereMapOff(float*) { disableSphereMap(); }
void vertexProgramOff(float*) { glDisable(GL_VERTEX_PROGRAM_ARB); }
void fragmentProgramOff(float*) { glDisable(GL_FRAGMENT_PROGRAM_ARB); }
void depthTestOn(float*) { glEnable(GL_DEPTH_TEST); }
void depthTestOff(float*) { glDisable(GL_DEPTH_TEST); }
void depthWritesOn(float*) { glDepthMask(1); }
void depthWritesOff(float*) { glDepthMask(0); }
void stencilTestOn(float*) { glEnable(GL_STENCIL_TEST); }
void stencilTestOff(float*) { glDisable(GL_STENCIL_TEST); }
void stencilWritesOn(float*) { glStencilMask(1); }  // only bit 0 writable
void stencilWritesOff(float*) { glStencilMask(0); }

}  // namespace Demo
