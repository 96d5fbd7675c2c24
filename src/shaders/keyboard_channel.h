// The keyboard as a channel reads it (Channel0=keyboard): Shadertoy's 256 x 3 texture of one
// byte a texel. Column k is the key whose web browser key code is k (65 for A, 32 for Space,
// 37 to 40 the arrows, 16 Shift); row 0 is 255 while the key is held, row 1 is 255 in the
// frame it went down, row 2 turns between 0 and 255 each time it goes down. Read as
// texelFetch(iChannelN, ivec2(k, row), 0).x, which is 1.0 for 255.
//
// The state is the process's: a tool with a keyboard (lamina live's window) feeds it once a
// frame; everything else (the players, capture, tests that do not feed it) reads zero.
// Main thread only; no GL.
#pragma once

#include <cstdint>

namespace Demo {

constexpr int keyboardChannelWidth = 256;
constexpr int keyboardChannelRows = 3;

// The keys held down now, by browser key code.
void feedKeyboardChannel(const bool (&down)[keyboardChannelWidth]);
// Back to all zero.
void clearKeyboardChannel();
// The three rows, row 0 first, keyboardChannelWidth bytes each.
const uint8_t* keyboardChannelBytes();

}  // namespace Demo
