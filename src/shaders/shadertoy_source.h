// The fragment text of a Shadertoy-form source: the source as pasted, between the uniforms
// Shadertoy declares for it and a main() that calls its mainImage.
//
// The text is compiled as "#version 450 compatibility" (shadertoyVersionLine), whatever
// #version line the source has (its own, if any, is dropped). Shadertoy sources are GLSL ES
// 3.00; desktop 4.50 accepts their precision statements and qualifiers, converts more
// implicitly, and differs where it reserves words ES leaves free: buffer, shared, precise
// and the cube-map-array sampler types. Those are renamed with #define before the source, as
// ES code cannot mean the keywords by them. Compatibility rather than core: it is the
// context's own profile, it still compiles a source's own function named like one of its
// extra built-ins (a texture2D() shim), and it takes older pastes that call texture2D().
// A uniform from the table that the source declares itself is not declared again.
// HW_PERFORMANCE is defined as 1, as on Shadertoy.
#pragma once

#include "shaders/shader_source.h"

namespace Demo {

struct ShadertoyUniform {
    const char* type;       // GLSL type
    const char* name;
    const char* arraySize;  // "" or "[4]", written after the name
};

// What each means, for the effect that sets them (an unset uniform reads 0):
//   iResolution          viewport width and height in pixels, and 1 (pixel aspect)
//   iTime, iTimeDelta    seconds since the pass started; seconds since the previous frame
//   iFrame, iFrameRate   frames drawn before this one; frames per second
//   iChannel0..3         the input textures, units 0 to 3
//   iChannelResolution   each channel's width, height, depth in texels
//   iChannelTime         each channel's playback time in seconds
//   iMouse               xy: pointer pixel while a button is down, zw: where the click began
//   iDate                year, month (0-11), day of month (1-31), seconds since midnight
//   iSampleRate          the sound output's rate, 44100
//   laminaShowTime       the show's clock in seconds, the same for every pass of a frame
//   laminaViewportOrigin the window pixel of the viewport's bottom-left corner, taken off
//                        gl_FragCoord so mainImage's coordinate starts at 0 in the viewport
extern const ShadertoyUniform shadertoyUniforms[];
extern const int shadertoyUniformCount;

extern const char* const shadertoyVersionLine;
// The name lines of the generated parts are placed in.
extern const char* const shadertoyWrapperName;

// The whole fragment text, with the user's lines still mapped to their files. A source with
// problems is returned as it is.
ShaderSource shadertoyFragment(const ShaderSource& user);

}  // namespace Demo
