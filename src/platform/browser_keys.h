// Internal to the platform layer: the web browser key code of an SDL scan code.
#pragma once

namespace platform {

// 65 for A, 32 for Space, 37 for Left, ...; 0 for a key a browser does not name.
int browserCodeOfScancode(int scancode);

}  // namespace platform
