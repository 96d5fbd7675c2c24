#include "shaders/keyboard_channel.h"

#include <cstring>

namespace Demo {

namespace {

uint8_t rows[keyboardChannelRows][keyboardChannelWidth] = {};

}  // namespace

void feedKeyboardChannel(const bool (&down)[keyboardChannelWidth]) {
    for (int k = 0; k < keyboardChannelWidth; ++k) {
        const bool wentDown = down[k] && rows[0][k] == 0;
        rows[0][k] = down[k] ? 255 : 0;
        rows[1][k] = wentDown ? 255 : 0;
        if (wentDown) rows[2][k] = uint8_t(255 - rows[2][k]);
    }
}

void clearKeyboardChannel() { std::memset(rows, 0, sizeof rows); }

const uint8_t* keyboardChannelBytes() { return &rows[0][0]; }

}  // namespace Demo
