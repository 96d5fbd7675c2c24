// Text from files and the user reaches JSON and cairo, which both need well-formed UTF-8.
#pragma once

#include <string>

namespace lamina {

// The text with every byte that does not belong to a well-formed UTF-8 sequence (stray
// continuation bytes, truncated or overlong sequences, surrogates, code points past U+10FFFF)
// replaced by U+FFFD, one per byte. Well-formed text comes back unchanged.
std::string validUtf8(const std::string& text);

}  // namespace lamina
